#include <cstring>

#include <gtest/gtest.h>

#include "Qel.FMX.Platform.Application.h"

// The window tests keep the real platform (the display scripts/on-display gives); only the
// listing of the tests, which CTest runs at build time without a display, is offscreen.
int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0)
            qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    qel::TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
