/*
 * Reads and replaces whole files, joins names to a data folder, and resolves asset paths so that
 * they stay inside the content folder. A write goes to a fresh temporary file beside its target,
 * is flushed, and is then renamed over it, so a reader finds the old content or the new. The data
 * folder and the simulated write limit are process-wide and have no lock, so set them before other
 * threads call in.
 */
#include "engine/core/Storage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace fs::Storage {

namespace {
std::string& DataDirRef()
{
    static std::string dir = ".";
    return dir;
}
// How many bytes a write may put down before it fails on purpose; a negative value means no limit.
// Writes compare against it but do not use it up.
long long& FailureBudget()
{
    static long long budget = -1;
    return budget;
}
} // namespace

// On success the caller owns the open descriptor and the file: it must close the one and rename or
// unlink the other. On failure the result is -1 and tempPath is left alone.
int CreateFresh(const std::string& path, std::string* tempPath)
{
    // mkostemp fills in the six X's in place, so this string afterwards holds the real name. It
    // creates the file readable by its owner alone, hence the wider mode set below.
    std::string pattern = path + ".tmp-XXXXXX";
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    ::fchmod(fd, 0644);
    *tempPath = pattern;
    return fd;
}

bool SetDataDir(const std::string& dir)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The outcome decides, not the error from creating: a folder that was already there is fine, a
    // plain file of that name is not.
    if (!std::filesystem::is_directory(dir, ec))
        return false;
    std::string d = dir;
    // DataPath adds its own slash, so "saves//" is kept as "saves"; the size test leaves the root
    // "/" whole.
    while (d.size() > 1 && d.back() == '/')
        d.pop_back();
    DataDirRef() = d;
    return true;
}

const std::string& DataDir()
{
    return DataDirRef();
}

std::string DataPath(const std::string& name)
{
    return DataDirRef() + "/" + name;
}

bool FileExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& path, std::size_t maxBytes)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        // Checked before appending: a file of exactly maxBytes is accepted, one byte more refuses
        // it whole rather than cutting it short.
        if (bytes.size() + n > maxBytes) {
            std::fclose(f);
            return std::nullopt;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    // fread gives 0 both at the end and on an error; without this test a half-read file would pass
    // for a complete one.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return std::nullopt;
    return bytes;
}

bool WriteFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    // A fresh name made with O_EXCL: a link left at any fixed temporary name cannot redirect the write.
    std::string temp;
    int fd = CreateFresh(path, &temp);
    if (fd < 0)
        return fail("cannot create a temporary file beside " + path + ": " + std::strerror(errno));

    std::size_t toWrite = bytes.size();
    bool simulated = false;
    // With a budget of 10, a 25-byte write stops after 10 bytes and fails, while a 10-byte write
    // succeeds.
    if (FailureBudget() >= 0 && static_cast<unsigned long long>(FailureBudget()) < toWrite) {
        toWrite = static_cast<std::size_t>(FailureBudget());
        simulated = true;
    }
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; a call
    // interrupted by a signal is simply repeated.
    while (done < toWrite) {
        ssize_t w = ::write(fd, bytes.data() + done, toWrite - done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            // The text is taken first because close and unlink may overwrite errno.
            std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return fail("cannot write " + temp + ": " + why);
        }
        done += static_cast<std::size_t>(w);
    }
    if (simulated) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail("cannot write " + temp + ": simulated failure");
    }
    // The data must reach the disk before the rename does, or a crash could leave the final name
    // on an empty or partial file.
    if (::fsync(fd) != 0) {
        std::string why = std::strerror(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return fail("cannot flush " + temp + ": " + why);
    }
    ::close(fd);
    // Replaces an existing target in one step. That works only within one file system, which is
    // why the temporary file is made beside the target.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        return fail("cannot replace " + path + ": " + why);
    }
#if defined(__EMSCRIPTEN__)
    // The page copies the data folder into the browser's storage after each replacement, every
    // file whole in one transaction, so a reload sees the old file or the new one.
    EM_ASM({
        if (Module.persistData)
            Module.persistData();
    });
#endif
    return true;
}

bool WriteFileAtomic(const std::string& path, const std::string& text, std::string* error)
{
    return WriteFileAtomic(path, std::vector<std::uint8_t>(text.begin(), text.end()), error);
}

// Renames the file to the first free number from 1 to 999 and returns the new name, or an empty
// string if the rename fails or no number is free. With ".damaged-1" taken, it becomes
// ".damaged-2".
std::string SetAside(const std::string& path)
{
    for (int i = 1; i < 1000; ++i) {
        std::string candidate = path + ".damaged-" + std::to_string(i);
        if (FileExists(candidate))
            continue;
        if (std::rename(path.c_str(), candidate.c_str()) == 0)
            return candidate;
        return {};
    }
    return {};
}

std::string ResolveContentPath(const std::string& contentDir, const std::string& assetPath, std::string* why)
{
    auto fail = [&](const char* reason) {
        if (why)
            *why = reason;
        return std::string();
    };
    if (assetPath.empty())
        return fail("empty asset path");
    if (assetPath.front() == '/' || assetPath.find('\\') != std::string::npos ||
        assetPath.find('\0') != std::string::npos || assetPath.find(':') != std::string::npos)
        return fail("asset paths are relative to the content folder, with forward slashes");
    std::size_t start = 0;
    // The bound includes size() so that a trailing slash is caught: "a/" gives "a", then an empty
    // part, which is refused.
    while (start <= assetPath.size()) {
        std::size_t slash = assetPath.find('/', start);
        std::string part =
            assetPath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            return fail("asset path leads outside the content folder");
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    // Symbolic links must not lead out either.
    std::error_code ec;
    // weakly_canonical follows links in the part of a path that exists and tidies the rest, so a
    // missing file still resolves and can be compared.
    std::filesystem::path root = std::filesystem::weakly_canonical(contentDir, ec);
    if (ec)
        return fail("the content folder cannot be read");
    std::filesystem::path full = std::filesystem::weakly_canonical(root / assetPath, ec);
    if (ec)
        return fail("asset path cannot be resolved");
    const std::string& r = root.native();
    const std::string& f = full.native();
    // A shared prefix is not enough: under "/game/content", the path "/game/content2/a" matches 13
    // characters, but the next is '2', not '/'. The length test comes first, so that index is in
    // range, and it also refuses the root itself.
    if (f.size() <= r.size() || f.compare(0, r.size(), r) != 0 || (r.back() != '/' && f[r.size()] != '/'))
        return fail("asset path leads outside the content folder");
    return f;
}

std::string ResolveContentPath(const std::string& contentDir, const std::string& assetPath,
                               std::string_view subsystem, std::string* error)
{
    std::string why;
    std::string full = ResolveContentPath(contentDir, assetPath, &why);
    if (full.empty() && error)
        *error = std::string(subsystem) + ": path '" + assetPath + "': " + why;
    return full;
}

// Stays in force for later writes until it is called again; a negative value lifts the limit.
void SimulateWriteFailure(long long bytesBeforeFailure)
{
    FailureBudget() = bytesBeforeFailure;
}

} // namespace fs::Storage
