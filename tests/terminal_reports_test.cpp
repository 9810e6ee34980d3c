// A report through the real program in a real terminal: the client list
// built from the reports menu, read in the viewer, saved to a disk file, and
// the report file emptied when the user is done with it.
#include <gtest/gtest.h>

#include "support/tempdir.hpp"
#include "support/terminal.hpp"

namespace orb {
namespace {

using testing::read_file;
using testing::sql;

class TerminalReports : public testing::TerminalTest {};

TEST_F(TerminalReports, AClientListIsViewedThenSavedToDisk) {
    ASSERT_TRUE(testing::create_data_files(tmp.path(), data));
    sql(data / "CLIENTS.DAT",
        "INSERT INTO CLIENTS(rk, CLIENT_NO, CLIENT, ORDEREDBY, ADD1, CITY, STATE, ZIP, DAYPHONE, PRICECLASS) "
        "VALUES(1, 1, 'Harbor Supply', 'Pat Lee', '1 Dock Road', 'Portsmouth', 'NH', '03801', '6035550100', 2)");

    ASSERT_TRUE(start_at_main_menu());
    tm.keys({"Down", "Down", "Down", "Down", "Down", "Down", "Enter"});   // Reports, the seventh entry
    ASSERT_TRUE(tm.wait_text(" REPORTS ")) << tm.last();
    tm.keys({"Down", "Enter"});   // Client Reports
    ASSERT_TRUE(tm.wait_text(" CLIENT REPORTS ")) << tm.last();
    tm.keys({"Enter"});           // Client List w/o Comments: built, then where to
    ASSERT_TRUE(tm.wait_text("Send report to:")) << tm.last();

    tm.keys({"Enter"});           // Screen
    ASSERT_TRUE(tm.wait_text("CLIENT NAME : Harbor Supply")) << tm.last();
    EXPECT_NE(tm.last().find("CLIENT LIST"), std::string::npos) << tm.last();
    EXPECT_NE(tm.last().find("(603) 555-0100"), std::string::npos) << tm.last();
    EXPECT_NE(tm.last().find("PGDN Page down"), std::string::npos) << tm.last();
    tm.keys({"End"});             // the bottom of the page: the end row
    ASSERT_TRUE(tm.wait_text(" End of File ")) << tm.last();
    tm.keys({"Escape"});          // back to the choices, the report kept
    ASSERT_TRUE(tm.wait_gone("End of File")) << tm.last();
    ASSERT_TRUE(tm.wait_text("Send report to:")) << tm.last();

    ASSERT_TRUE(send_report_to_disk("CLIENTS.TXT"));

    // The report file of this run, next to the data files.
    std::filesystem::path report;
    for (const auto& e : std::filesystem::directory_iterator(data))
        if (e.path().filename().string().rfind("RP3", 0) == 0) report = e.path();
    ASSERT_FALSE(report.empty());
    const std::string built = read_file(report);
    EXPECT_EQ(read_file(data / "CLIENTS.TXT"), built);
    EXPECT_NE(built.find("CLIENT NAME : Harbor Supply\r\n"), std::string::npos);
    EXPECT_NE(built.find('\f'), std::string::npos);

    tm.keys({"Escape"});          // done with it: the report file is emptied
    ASSERT_TRUE(tm.wait_gone("Send report to:")) << tm.last();
    ASSERT_TRUE(tm.wait_text(" CLIENT REPORTS ")) << tm.last();
    EXPECT_EQ(std::filesystem::file_size(report), 0u);
    tm.keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone(" CLIENT REPORTS ")) << tm.last();
    tm.keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone(" REPORTS ")) << tm.last();
    tm.keys({"C-q"});
    EXPECT_EQ(testing::recorded_status(ended), 0) << tm.last();
    EXPECT_FALSE(std::filesystem::exists(report)) << "the run's report file is removed when it ends";
    EXPECT_TRUE(std::filesystem::exists(data / "CLIENTS.TXT"));
}

}  // namespace
}  // namespace orb
