#include "app/WebPageCommands.h"

#include <gtest/gtest.h>

TEST(WebPageCommands, CommandsMapToTheirPages)
{
    const std::pair<int, unsigned> cases[] = {
        {57667, 328}, {57669, 328},   {57671, 328},   {36313, 333}, {32813, 322}, {32815, 323},
        {32820, 143}, {32822, 36321}, {32824, 36323}, {32827, 0},   {57664, 0},   {32810, 0},
    };
    for (const auto &[command, string] : cases)
        EXPECT_EQ(CWebPageCommands::StringIdFor(command), string) << command;
}

TEST(WebPageCommands, OnlyWebAddressesAreOpened)
{
    const std::pair<const char *, bool> cases[] = {
        {"http://www.example.com/help", true},
        {"HTTPS://example.com", true},
        {"  https://example.com/a?b=c  ", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/", false},
        {"mailto:a@example.com", false},
        {"http://", false},
        {"", false},
    };
    for (const auto &[address, openable] : cases)
        EXPECT_EQ(CWebPageCommands::IsOpenableAddress(address), openable) << address;
}
