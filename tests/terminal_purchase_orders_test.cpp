// A purchase order taken through the real program in a real terminal, from
// the purchase-order screen to the printed order: a new order with a
// reference and a shipping charge, two lines picked from the inventory (one
// price typed over, one the item's cost), the whole order transferred into
// stock with F4, and the order printed to a disk file from the reports menu.
// After each step the data files are read with the sqlite3 tool: each
// item's quantity on order follows its line as the line is saved, and the
// transfer moves it into the quantity on hand, marks the lines and closes
// the order with its total.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/base/dates.hpp"
#include "support/tempdir.hpp"
#include "support/terminal.hpp"

namespace orb {
namespace {

using testing::read_file;
using testing::screen_line;
using testing::sql;

// A report line laid out by hand: each text starting at its column (1 is
// the first), blanks between, nothing after the last.
std::string laid_out(const std::vector<std::pair<int, std::string>>& parts) {
    std::string line;
    for (const auto& [col, text] : parts) {
        line.resize(static_cast<size_t>(col - 1), ' ');
        line += text;
    }
    return line;
}

// TEXT right-aligned in WIDTH columns.
std::string right(const std::string& text, size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// The lines of a report file, without their line ends.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        while (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        from = end + 1;
    }
    return lines;
}

class TerminalPurchaseOrders : public testing::TerminalTest {
protected:
    // Each item's part number, on hand and on order.
    std::string stock() {
        return sql(data / "INVNTORY.DAT", "SELECT PARTNUM, ON_HAND, ON_ORDER FROM INVNTORY ORDER BY PARTNUM");
    }
    std::string po_lines() {
        return sql(data / "ITEM_PO.DAT",
                   "SELECT PO_NUM, INV_STATUS, PART_NUM, QTY, ORDERPRICE FROM ITEM_PO ORDER BY PART_NUM");
    }
    // The order as stored, its total in cents.
    std::string order() {
        return sql(data / "PURC_ORD.DAT",
                   "SELECT PO_NUM, ORDERREF, SHIPPING, CAST(ROUND(TOTAL * 100) AS INTEGER), OPEN FROM PURC_ORD");
    }

    // On the open line form: the item found from PART through the pick
    // list, QTY ordered, at PRICE typed over (empty: the item's cost kept);
    // saved, and back on the line list.
    void add_line(const std::string& part, const std::string& qty, const std::string& price) {
        ASSERT_TRUE(tm.wait_text("PART NUMBER")) << tm.last();
        ASSERT_TRUE(tm.wait_text("Record will be Added")) << tm.last();
        tm.literal(part);
        tm.keys({"Enter"});   // the inventory pick list, at the part number
        ASSERT_TRUE(tm.wait_text("To Select Item")) << tm.last();
        tm.keys({"Enter"});   // the highlighted item
        ASSERT_TRUE(tm.wait_gone("To Select Item")) << tm.last();
        tm.literal(qty);
        tm.keys({"Enter"});
        if (!price.empty()) tm.literal(price);
        tm.keys({"Enter"});   // past the price: saved
        ASSERT_TRUE(tm.wait_gone("PART NUMBER")) << tm.last();
        ASSERT_TRUE(tm.wait_text(part)) << tm.last();
    }
};

TEST_F(TerminalPurchaseOrders, AnOrderTakenOnTheScreenIsOnOrderThenInStockAndPrinted) {
    ASSERT_TRUE(testing::create_data_files(tmp.path(), data));
    // Two items that keep stock: gaskets on hand, valves already on order
    // (ordered by no line of this file).
    sql(data / "INVNTORY.DAT",
        "INSERT INTO INVNTORY(rk, PARTNUM, GROUPNAME, PRODDESC, COST, CLASS1, CLASS2, CLASS3, STOCK_ADJUST, "
        "TAXABLE, ON_HAND, ON_ORDER, PROD_SIZE) VALUES"
        "(1, 'GASKET-7', 'PLUMBING', 'RUBBER GASKET 7CM', 1.15, 3, 2.5, 2, 'YES', 'YES', 10, 0, '1.0'),"
        "(2, 'VALVE-22', 'PLUMBING', 'BRASS VALVE 22MM', 18.40, 40, 35, 30, 'YES', 'YES', 0, 2, '1.0')");
    const int32_t first_day = system_today();

    ASSERT_TRUE(start_at_main_menu());
    tm.keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Enter"});   // Purchase Orders
    ASSERT_TRUE(tm.wait_text("PURCHASE ORDERS")) << tm.last();
    ASSERT_TRUE(tm.wait_text("F2:TRANSFER TO INVENTORY AND MARK CLOSED")) << tm.last();

    // A new order: number 1, today's date, then the reference and shipping.
    tm.keys({"IC"});
    ASSERT_TRUE(tm.wait_text(" PURCHASE ORDER FORM ")) << tm.last();
    ASSERT_TRUE(tm.wait_text("Record will be Added")) << tm.last();
    tm.keys({"Enter", "Enter"});   // the number and the date as offered
    tm.literal("SPRING RESTOCK");
    tm.keys({"Enter"});
    tm.literal("12.5");
    tm.keys({"Enter"});   // on to the notes
    tm.keys({"C-Enter"});   // saved
    ASSERT_TRUE(tm.wait_gone(" PURCHASE ORDER FORM ")) << tm.last();
    ASSERT_TRUE(tm.wait_text("SPRING RESTOCK")) << tm.last();
    EXPECT_EQ(order(), "1|SPRING RESTOCK|12.5|1250|OPEN\n");

    // Chosen: it has no lines, so the first one opens at once.
    tm.keys({"Enter"});
    ASSERT_NO_FATAL_FAILURE(add_line("GASK", "24", "1.05"));
    EXPECT_EQ(stock(), "GASKET-7|10.0|24.0\nVALVE-22|0.0|2.0\n");
    tm.keys({"IC"});
    ASSERT_NO_FATAL_FAILURE(add_line("VALVE", "5", ""));
    EXPECT_EQ(stock(), "GASKET-7|10.0|24.0\nVALVE-22|0.0|7.0\n");
    EXPECT_EQ(po_lines(), "1|O|GASKET-7|24|1.05\n1|O|VALVE-22|5|18.4\n");

    // 24 x 1.05 + 5 x 18.40 + 12.50 shipping.
    ASSERT_TRUE(tm.wait_for([](const std::string& s) {
        return screen_line(s, 24).find("$129.70") != std::string::npos;
    })) << tm.last();
    EXPECT_NE(screen_line(tm.last(), 6).find("$25.20"), std::string::npos) << tm.last();
    EXPECT_NE(screen_line(tm.last(), 7).find("$92.00"), std::string::npos) << tm.last();

    // F4: everything into stock, the order closed.
    tm.keys({"F4"});
    ASSERT_TRUE(tm.wait_for([](const std::string& s) {
        return screen_line(s, 2).find("TRAN") != std::string::npos;
    })) << tm.last();
    EXPECT_EQ(stock(), "GASKET-7|34.0|0.0\nVALVE-22|5.0|2.0\n");
    EXPECT_EQ(po_lines(), "1|T|GASKET-7|24|1.05\n1|T|VALVE-22|5|18.4\n");
    EXPECT_EQ(order(), "1|SPRING RESTOCK|12.5|12970|TRAN\n");
    const int32_t date = std::stoi(sql(data / "PURC_ORD.DAT", "SELECT DATE FROM PURC_ORD"));
    const int32_t last_day = system_today();
    EXPECT_TRUE(date >= first_day && date <= last_day) << date;

    tm.keys({"Escape"});   // from the lines: the order list
    ASSERT_TRUE(tm.wait_gone("F4-TRANSFER ALL")) << tm.last();
    ASSERT_TRUE(tm.wait_text("TRAN")) << tm.last();
    tm.keys({"Escape", "Escape"});   // the list: to the find field, then off the screen
    ASSERT_TRUE(tm.wait_gone("LOCATE:")) << tm.last();
    ASSERT_TRUE(tm.wait_text("THE COMPLETE ORBWORKS")) << tm.last();

    // The menu keeps Purchase Orders highlighted: Reports is two entries up.
    tm.keys({"Up", "Up", "Enter"});
    ASSERT_TRUE(tm.wait_text(" REPORTS ")) << tm.last();
    tm.keys({"Down", "Down", "Down", "Down", "Down", "Enter"});   // Purchase Orders
    ASSERT_TRUE(tm.wait_text(" PURCHASING REPORTS ")) << tm.last();
    tm.keys({"Enter"});   // Print a Purchase Order
    ASSERT_TRUE(tm.wait_text("LOCATE:")) << tm.last();
    ASSERT_TRUE(tm.wait_text("SPRING RESTOCK")) << tm.last();
    tm.literal("1");
    tm.keys({"Enter"});   // order 1, found by the locator
    ASSERT_TRUE(tm.wait_text("Send report to:")) << tm.last();
    ASSERT_TRUE(send_report_to_disk("PO1.TXT"));

    // The head, then the lines by status and part number, the shipping and
    // the total the order has.
    const std::vector<std::string> printed = lines_of(read_file(data / "PO1.TXT"));
    const std::vector<std::string> head = {
        laid_out({{1, "P.O. NUMBER:"}, {13, right("1", 7)}, {60, "DATE:"}, {65, format_date(date)}}),
        "P.O. REFERENCE:SPRING RESTOCK",
        "",
        "PART NUMBER      STATUS   QTY    DESCRIPTION                 ORDERPRICE",
        "",
        laid_out({{1, "GASKET-7"}, {20, "T"}, {25, right("24", 8)}, {34, "RUBBER GASKET 7CM"},
                  {62, right("1.05", 11)}}),
        laid_out({{1, "VALVE-22"}, {20, "T"}, {25, right("5", 8)}, {34, "BRASS VALVE 22MM"},
                  {62, right("18.40", 11)}}),
        laid_out({{52, "SHIPPING:"}, {61, right("12.50", 12)}}),
        laid_out({{61, std::string(12, '=')}}),
        laid_out({{61, right("129.70", 12)}}),
    };
    ASSERT_GE(printed.size(), head.size() + 1) << read_file(data / "PO1.TXT");
    EXPECT_EQ(printed[0], "");   // the page starts with a blank line
    for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(printed[i + 1], head[i]) << "report line " << i + 2;
    EXPECT_EQ(printed[head.size() + 1], "") << "nothing after the total";

    ASSERT_TRUE(back_out_of_reports(" PURCHASING REPORTS "));
    EXPECT_EQ(testing::recorded_status(ended), 0) << tm.last();
}

}  // namespace
}  // namespace orb
