// A report printed through the real program in a real terminal to a printer
// port that leads to PDF files: two copies of the client list become one PDF
// file, named after the report, with the pages of both copies as text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/tempdir.hpp"
#include "support/terminal.hpp"

namespace orb {
namespace {

using testing::sql;

class TerminalPdfPort : public testing::TerminalTest {};

TEST_F(TerminalPdfPort, TwoCopiesOfTheClientListBecomeOnePdfFile) {
    if (!testing::have_program("pdftotext", "-v")) GTEST_SKIP() << "pdftotext is not installed";
    ASSERT_TRUE(testing::create_data_files(tmp.path(), data));
    sql(data / "CLIENTS.DAT",
        "INSERT INTO CLIENTS(rk, CLIENT_NO, CLIENT, ORDEREDBY, ADD1, CITY, STATE, ZIP, DAYPHONE, PRICECLASS) "
        "VALUES(1, 1, 'Harbor Supply', 'Pat Lee', '1 Dock Road', 'Portsmouth', 'NH', '03801', '6035550100', 2)");
    const std::filesystem::path pdfs = tmp.path() / "mail out";
    std::filesystem::create_directories(pdfs);

    ASSERT_TRUE(start_at_main_menu({"ORB_LPT2=pdf:" + pdfs.string()}));
    tm.keys({"Down", "Down", "Down", "Down", "Down", "Down", "Enter"});   // Reports
    ASSERT_TRUE(tm.wait_text(" REPORTS ")) << tm.last();
    tm.keys({"Down", "Enter"});   // Client Reports
    ASSERT_TRUE(tm.wait_text(" CLIENT REPORTS ")) << tm.last();
    tm.keys({"Enter"});           // Client List w/o Comments
    ASSERT_TRUE(tm.wait_text("Send report to:")) << tm.last();
    tm.keys({"Right", "Enter"});  // Printer
    ASSERT_TRUE(tm.wait_text("# of Copies?")) << tm.last();
    tm.keys({"2", "Enter"});
    ASSERT_TRUE(tm.wait_text("(Number of pages:  2)")) << tm.last();   // two copies of one page
    tm.keys({"Right", "Enter", "Enter"});   // the port (a line of choices from LPT1): LPT2; then Continue
    ASSERT_TRUE(tm.wait_gone("Send report to:")) << tm.last();
    ASSERT_TRUE(tm.wait_text(" CLIENT REPORTS ")) << tm.last();

    ASSERT_TRUE(tm.wait_for([&](const std::string&) { return !std::filesystem::is_empty(pdfs); })) << tm.last();
    std::vector<std::filesystem::path> made;
    for (const auto& e : std::filesystem::directory_iterator(pdfs)) made.push_back(e.path());
    ASSERT_EQ(made.size(), 1u) << "one file for the job, its copies in it";
    const std::string name = made[0].filename().string();
    EXPECT_EQ(name.rfind("CLIENT-LIST_", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".pdf") << name;

    const testing::RunOutput text = testing::run_process({"pdftotext", "-layout", made[0].string(), "-"});
    ASSERT_EQ(text.status, 0) << text.out;
    // Two pages, one a copy: each starts with the report's title and shows the client.
    std::vector<std::string> pages;
    size_t from = 0;
    for (size_t ff; (ff = text.out.find('\f', from)) != std::string::npos; from = ff + 1)
        pages.push_back(text.out.substr(from, ff - from));
    ASSERT_EQ(pages.size(), 2u) << text.out;
    for (const std::string& p : pages) {
        EXPECT_NE(p.find("CLIENT LIST"), std::string::npos) << p;
        EXPECT_NE(p.find("CLIENT NAME : Harbor Supply"), std::string::npos) << p;
        EXPECT_NE(p.find("(603) 555-0100"), std::string::npos) << p;
    }

    ASSERT_TRUE(leave_reports_menus(" CLIENT REPORTS "));
    EXPECT_EQ(testing::recorded_status(ended), 0) << tm.last();
}

}  // namespace
}  // namespace orb
