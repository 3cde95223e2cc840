/*
 * Checks two static rules of CWebPageCommands: which string number belongs to a web page command,
 * and which addresses may be opened.
 */
#include "app/WebPageCommands.h"
#include "util/CommandIds.h"

#include <gtest/gtest.h>

TEST(WebPageCommands, CommandsMapToTheirPages)
{
    // 0 means that the command has no page. The three help commands share string 328.
    const std::pair<int, unsigned> cases[] = {
        {command_ids::kHelpPage, 328},      {command_ids::kHelpPage2, 328},
        {command_ids::kHelpPage4, 328},     {command_ids::kSupportPage, 333},
        {command_ids::kFaqPage, 322},       {command_ids::kForumPage, 323},
        {command_ids::kHomePage, 143},      {command_ids::kNewsPage, 36321},
        {command_ids::kContactPage, 36323}, {32827, 0},
        {command_ids::kAbout, 0},           {command_ids::kCheckUpdate, 0},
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
