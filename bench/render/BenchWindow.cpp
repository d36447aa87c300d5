#include "BenchWindow.h"

#include <cstdio>
#include <memory>
#include <string>

namespace fs::bench {

Window* BenchWindow()
{
    static std::unique_ptr<Window> window = [] {
        WindowDesc desc;
        desc.width = kBenchWidth;
        desc.height = kBenchHeight;
        desc.offscreen = true;
        desc.resizable = false;
        std::string error;
        auto w = Window::Create(desc, &error);
        if (!w)
            std::fprintf(stderr, "bench: %s\n", error.c_str());
        return w;
    }();
    return window.get();
}

} // namespace fs::bench
