// The window under SDL's offscreen driver: no display needed.

#include "engine/platform/Display.h"
#include "engine/platform/Window.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs {
namespace {

// The suite shares one window, so what a test changes on it is still there for the tests that
// follow. A test that resizes it has to put 320 x 180 back.
class WindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        WindowDesc desc;
        desc.width = 320;
        desc.height = 180;
        desc.offscreen = true;
        // release() hands the window to the raw static pointer, and TearDownTestSuite deletes it.
        // On failure the pointer is null and error keeps the reason for SetUp to print.
        window = Window::Create(desc, &error).release();
    }
    static void TearDownTestSuite()
    {
        delete window;
        window = nullptr;
    }
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the tests use window without a null
        // check.
        if (!window)
            GTEST_SKIP() << "no window with an OpenGL 3.3 context could be made (" << error << ")";
    }

    static Window* window;
    static std::string error;
};

Window* WindowTest::window = nullptr;
std::string WindowTest::error;

TEST_F(WindowTest, OpensAtTheAskedSizeWithADrawableOfItsPixels)
{
    EXPECT_TRUE(window->IsOffscreen());
    EXPECT_EQ(window->Width(), 320);
    EXPECT_EQ(window->Height(), 180);
    // The product is cut to a whole number: a scale of 1.5 would ask for 480 x 270.
    EXPECT_EQ(window->DrawableWidth(), int(320 * window->PixelScale()));
    EXPECT_EQ(window->DrawableHeight(), int(180 * window->PixelScale()));
    EXPECT_GE(window->PixelScale(), 1.0f);
}

TEST_F(WindowTest, OffscreenOffersAFixedListOfCommonResolutionsWithTheLargestLast)
{
    auto modes = window->SupportedResolutions();
    ASSERT_GE(modes.size(), 3u);
    EXPECT_NE(std::find(modes.begin(), modes.end(), Resolution{1280, 720, 60}), modes.end());
    // Neighbours are compared by width alone, and equal widths pass, so modes that differ only in
    // height or rate may sit side by side.
    for (std::size_t i = 1; i < modes.size(); ++i)
        EXPECT_LE(modes[i - 1].width, modes[i].width);
    EXPECT_EQ(modes.back(), (Resolution{1920, 1080, 60}));
}

TEST_F(WindowTest, WindowedResolutionChangeLeavesFullScreenAndResizes)
{
    // Full screen comes first so that the windowed resize has something to leave.
    ASSERT_TRUE(window->SetFullScreen(true));
    EXPECT_TRUE(window->IsFullScreen());
    ASSERT_TRUE(window->SetWindowedResolution(640, 360));
    EXPECT_FALSE(window->IsFullScreen());
    EXPECT_EQ(window->Width(), 640);
    EXPECT_EQ(window->Height(), 360);
    EXPECT_FALSE(window->SetWindowedResolution(0, 360));
    EXPECT_FALSE(window->SetWindowedResolution(640, 100000));
    // Puts back the size the suite opened with, since the window outlives this test.
    window->SetWindowedResolution(320, 180);
}

TEST_F(WindowTest, VerticalSyncCanBeSwitchedOff)
{
    EXPECT_TRUE(window->SetVSync(false));
    EXPECT_FALSE(window->VSync());
    window->SwapBuffers();
}

TEST_F(WindowTest, QuitRequestReachesTheListenerAndTheQueue)
{
    int quits = 0;
    // The comparison adds 1 for a Quit and 0 for other events. The lambda holds a reference to the
    // local quits, so it is taken off again before the test ends.
    window->SetEventListener([&](const Event& e) { quits += e.type == EventType::Quit; });
    window->RequestQuit();
    window->PollEvents();
    window->SetEventListener({});
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(window->QuitRequested());
    EXPECT_TRUE(std::any_of(window->Events().begin(), window->Events().end(),
                            [](const Event& e) { return e.type == EventType::Quit; }));
    window->PollEvents();
    EXPECT_TRUE(window->Events().empty()); // events last one poll
}

TEST_F(WindowTest, KeyNamesAndCodesRoundTrip)
{
    for (const char* name : {"Left Shift", "E", "Escape", "1", "R", "Space"}) {
        int key = Window::KeyFromName(name);
        EXPECT_NE(key, 0) << name;
        EXPECT_EQ(Window::KeyName(key), name);
    }
    EXPECT_EQ(Window::KeyFromName("no such key"), 0);
    EXPECT_EQ(Window::KeyFromName("left shift"), Window::KeyFromName("Left Shift"));
}

// The offscreen driver's drawing surface cannot follow a resized window: the settings' resolution
// and full screen are kept and reported, and the window keeps its size.
TEST_F(WindowTest, DisplaySettingsLeaveAnOffscreenWindowAtItsSize)
{
    // Measured here, not assumed, because the window is shared.
    const int width = window->Width(), height = window->Height();
    DisplayService display(window, false);
    display.SetResolution({1920, 1080, 60}, true);
    EXPECT_FALSE(window->IsFullScreen());
    display.SetResolution({640, 480, 60}, false);
    EXPECT_EQ(window->Width(), width);
    EXPECT_EQ(window->Height(), height);
    // The service reports the 640 x 480 it was asked for, although the window did not change.
    EXPECT_EQ(display.CurrentResolution(), (Resolution{640, 480, 60}));
    display.SetFullScreen(true);
    EXPECT_TRUE(display.FullScreen());
    EXPECT_FALSE(window->IsFullScreen());
}

TEST(WindowCreate, RefusesAnImpossibleSizeWithAMessage)
{
    WindowDesc desc;
    desc.width = 0;
    desc.offscreen = true;
    std::string error;
    EXPECT_EQ(Window::Create(desc, &error), nullptr);
    // rfind from position 0 can match only at the very start, so this checks the prefix.
    EXPECT_EQ(error.rfind("platform: ", 0), 0u) << error;
}

} // namespace
} // namespace fs
