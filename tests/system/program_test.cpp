// The program's folders: where its state is kept.
#include "system/program.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(Program, TheStateFolderFollowsXdgStateHomeThenHome) {
    const struct {
        const char* xdg;
        const char* home;
        std::optional<std::string> folder;
    } cases[] = {
        {"/state", "/home/u", "/state/mirdova"},
        {"/state//", "/home/u", "/state/mirdova"},
        {"relative", "/home/u/", "/home/u/.local/state/mirdova"},
        {"", "/home/u", "/home/u/.local/state/mirdova"},
        {nullptr, "/home/u", "/home/u/.local/state/mirdova"},
        {nullptr, "home", std::nullopt},
        {nullptr, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StateFolder(c.xdg, c.home), c.folder)
            << (c.xdg ? c.xdg : "(none)") << " " << (c.home ? c.home : "(none)");
    }
}

}  // namespace
