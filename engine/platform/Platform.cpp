// fs_platform needs at least one translation unit while its services are being written.
namespace fs::platform_detail {
int kLinked = 0;
}
