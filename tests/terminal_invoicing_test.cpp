// A quotation made an invoice through the real program in a real terminal:
// the detail form (F2 on the order screen) turns it into an invoice with a
// shipping charge and a deposit, the invoice is printed from the form to a
// disk file, and leaving the line list saves it. What the save did is then
// read from the data files with the sqlite3 command-line tool: the order
// marked and numbered, the company's counter moved on, the stock taken out
// of the tracked item alone, and the deposit recorded once.
//
// The document is printed before the save (after the save the invoice is no
// longer among the quotations, and the order screen cannot reach it again):
// it carries the number the form offered, COM:INVOICE_NUM + 1, which is also
// the one the save gives, as no other station takes one meanwhile. The
// expected file was laid out independently by tests/golden/make_order_golden.py.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/golden.hpp"
#include "support/tempdir.hpp"
#include "support/terminal.hpp"

namespace orb {
namespace {

using testing::read_file;
using testing::screen_line;
using testing::sql;

class TerminalInvoicing : public testing::TerminalTest {
protected:
    // The files, then a client, a company and two items: the hammer keeps
    // stock (10 on hand), the tide tables do not (their 25 must stay).
    bool set_up_files() {
        if (!testing::create_data_files(tmp.path(), data)) return false;
        sql(data / "CLIENTS.DAT",
            "INSERT INTO CLIENTS(rk, CLIENT_NO, CLIENT, ORDEREDBY, ADD1, CITY, STATE, ZIP, DAYPHONE, PRICECLASS, "
            "TAXPCT) VALUES(1, 1, 'Harbor Supply', 'Pat Lee', '1 Dock Road', 'Portsmouth', 'NH', '03801', "
            "'6035550100', 2, 6.5)");
        sql(data / "INVNTORY.DAT",
            "INSERT INTO INVNTORY(rk, PARTNUM, GROUPNAME, PRODDESC, COST, CLASS1, CLASS2, CLASS3, STOCK_ADJUST, "
            "TAXABLE, ON_HAND, PROD_SIZE) VALUES"
            "(1, 'A100', 'TOOLS', 'CLAW HAMMER', 30, 55, 50, 45, 'YES', 'YES', 10, '1.0'),"
            "(2, 'B200', 'BOOKS', 'TIDE TABLES', 4, 12, 10, 9, 'NO', 'NO', 25, '1.0')");
        sql(data / "COMPANY.DAT",
            "UPDATE COMPANY SET COMPANY = 'ORBWORKS SUPPLY', ADD1 = '100 Commerce Way', ADD2 = 'Unit 5', "
            "CITY = 'Dayton', STATE = 'OH', ZIP = '45402', PHONE = '(937) 555-0100', "
            "COM1 = 'Thank you for your business!', COM2 = '', COM3 = 'All sales final after 30 days.', "
            "INVOICE_NUM = 500, PRINTER = 'IBM  '");
        sql(data / "PAYMETHD.DAT", "INSERT INTO PAYMETHD(rk, METHOD_PAY, TYPE) VALUES(1, 'CHECK', '')");
        sql(data / "TERMS.DAT", "INSERT INTO TERMS(rk, TERMS) VALUES(1, 'NET 30')");
        sql(data / "SALESPER.DAT", "INSERT INTO SALESPER(rk, SALESPERSON) VALUES(1, 'Lee Ortiz')");
        return true;
    }

    // The payment method, terms and salesperson of the detail form, each
    // completed through its list (a lookup opens its list when its field is
    // completed), the one record of each list chosen.
    void choose_in_lookups() {
        for (const char* list : {"PAYMENT METHODS", "[ENTER] Select", "to Select This Name"}) {
            tm.keys({"Enter"});
            ASSERT_TRUE(tm.wait_text(list)) << tm.last();
            tm.keys({"Enter"});
            ASSERT_TRUE(tm.wait_gone(list)) << tm.last();
        }
    }

    // From the main menu: a new quotation for Harbor Supply with 4 hammers
    // and 3 tide tables, left in its line list on the order screen.
    void make_quotation() {
        tm.keys({"Enter"});   // Order Entry
        ASSERT_TRUE(tm.wait_text("ORDER ENTRY SCREEN")) << tm.last();
        tm.keys({"Enter"});   // the quotation list
        ASSERT_TRUE(tm.wait_text("Find Quote :")) << tm.last();
        tm.keys({"IC"});      // a new quotation, its header form
        ASSERT_TRUE(tm.wait_text("New Order Form")) << tm.last();
        tm.keys({"Enter"});   // today's date
        tm.literal("Harb");
        tm.keys({"Enter"});   // the client list
        ASSERT_TRUE(tm.wait_text("Harbor Supply")) << tm.last();
        tm.keys({"Enter"});
        ASSERT_TRUE(tm.wait_text("New Order Form")) << tm.last();
        tm.literal("PHONE ORDER");
        tm.keys({"Enter", "Enter", "Enter"});   // reference, class 2, tax 6.5
        ASSERT_TRUE(tm.wait_gone("New Order Form")) << tm.last();
        ASSERT_TRUE(tm.wait_text("PHONE ORDER")) << tm.last();
        tm.keys({"Enter"});   // chosen: its first line opens at once
        add_line("A100", "4");
        tm.keys({"IC"});
        add_line("B200", "3");
        ASSERT_TRUE(tm.wait_for([](const std::string& s) {
            return screen_line(s, 24).find("$243.00") != std::string::npos;   // 230.00 + 6.5 % of 200.00
        })) << tm.last();
    }

    void add_line(const char* part, const char* qty) {
        ASSERT_TRUE(tm.wait_text("PART NUMBER")) << tm.last();
        tm.literal(part);
        tm.keys({"Enter"});
        ASSERT_TRUE(tm.wait_text("To Select Item")) << tm.last();
        tm.keys({"Enter"});
        ASSERT_TRUE(tm.wait_gone("To Select Item")) << tm.last();
        tm.literal(qty);
        tm.keys({"Enter", "Enter"});   // the quantity, the class price as offered
        ASSERT_TRUE(tm.wait_gone("PART NUMBER")) << tm.last();
    }

    // The first file in the data directory whose name starts with PREFIX.
    std::filesystem::path data_file_starting(const std::string& prefix) {
        for (const auto& e : std::filesystem::directory_iterator(data))
            if (e.path().filename().string().rfind(prefix, 0) == 0) return e.path();
        return {};
    }
};

TEST_F(TerminalInvoicing, AQuotationMadeAnInvoiceOnTheDetailFormIsPrintedThenSaved) {
    ASSERT_TRUE(set_up_files());
    ASSERT_TRUE(start_at_main_menu());
    make_quotation();
    if (HasFatalFailure()) return;

    tm.keys({"F2"});   // the detail form, on the type
    ASSERT_TRUE(tm.wait_text("[CTRL]-[ENTER]")) << tm.last();
    ASSERT_NE(screen_line(tm.last(), 2).find("QUOTATION"), std::string::npos) << tm.last();
    tm.keys({"Space", "Enter"});   // INVOICE: the number offered is the counter's next
    ASSERT_TRUE(tm.wait_for([](const std::string& s) {
        const std::string row = screen_line(s, 2);
        return row.find("INVOICE") != std::string::npos && row.find("501") != std::string::npos;
    })) << tm.last();
    tm.literal("12.50");
    tm.keys({"Enter", "Enter", "Enter"});   // shipping; handling and COD fee as they are
    tm.literal("12/01/26");
    tm.keys({"Enter"});                     // the date of the invoice
    tm.literal("100");
    tm.keys({"Enter"});                     // the deposit
    choose_in_lookups();                   // method of payment, terms, salesperson
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tm.wait_for([](const std::string& s) {
        return screen_line(s, 7).find("Lee Ortiz") != std::string::npos;
    })) << tm.last();
    EXPECT_NE(screen_line(tm.last(), 4).find("12/01/26"), std::string::npos) << tm.last();
    EXPECT_NE(screen_line(tm.last(), 5).find("100.00"), std::string::npos) << tm.last();
    EXPECT_NE(screen_line(tm.last(), 6).find("CHECK"), std::string::npos) << tm.last();
    EXPECT_NE(screen_line(tm.last(), 6).find("NET 30"), std::string::npos) << tm.last();

    // Printed from the form to a disk file, as it stands before the save.
    tm.keys({"F2"});
    ASSERT_TRUE(tm.wait_text("PRINT ORDER MENU")) << tm.last();
    tm.keys({"Enter"});   // Print Order/Invoice
    ASSERT_TRUE(tm.wait_text("Send report to:")) << tm.last();
    ASSERT_TRUE(send_report_to_disk("INV501.TXT"));
    const std::string printed = read_file(data / "INV501.TXT");
    const std::string want = testing::golden("print_order_invoiced.txt");
    EXPECT_TRUE(printed == want) << testing::first_difference(printed, want);
    tm.keys({"Escape"});   // done with the report
    ASSERT_TRUE(tm.wait_gone("Send report to:")) << tm.last();
    ASSERT_TRUE(tm.wait_text("PRINT ORDER MENU")) << tm.last();
    tm.keys({"Escape"});
    ASSERT_TRUE(tm.wait_gone("PRINT ORDER MENU")) << tm.last();

    // Nothing is on file as an invoice yet: printing saved nothing.
    EXPECT_EQ(sql(data / "ORDERS.DAT", "SELECT TYPE, INVOICE_NUM, INV_ADJUSTED FROM ORDERS"), "QUOTATION|0|\n");
    EXPECT_EQ(sql(data / "COMPANY.DAT", "SELECT INVOICE_NUM FROM COMPANY"), "500\n");

    tm.keys({"C-Enter"});   // the form saved: back in the line list
    ASSERT_TRUE(tm.wait_gone("[CTRL]-[ENTER]")) << tm.last();
    ASSERT_TRUE(tm.wait_text("ORDER ENTRY SCREEN")) << tm.last();
    EXPECT_NE(screen_line(tm.last(), 4).find("501"), std::string::npos) << tm.last();
    EXPECT_NE(screen_line(tm.last(), 24).find("$255.50"), std::string::npos) << tm.last();   // with the shipping

    tm.keys({"Escape"});   // from the lines: the order saved, an invoice now
    // Back on the quote number (row 3) before the next key, which would
    // otherwise reach the program together with the Esc as Alt-Enter.
    ASSERT_TRUE(tm.wait_for([&](const std::string&) { return tm.format("#{cursor_y}") == "2"; })) << tm.last();
    tm.keys({"Enter"});    // the quotation list again: the invoice has left it
    ASSERT_TRUE(tm.wait_text("Find Quote :")) << tm.last();
    EXPECT_EQ(tm.last().find("PHONE ORDER"), std::string::npos) << tm.last();
    tm.keys({"Escape", "Escape"});   // the list: to the find field, then out, and off the order screen
    ASSERT_TRUE(tm.wait_gone("Find Quote :")) << tm.last();
    ASSERT_TRUE(tm.wait_text("THE COMPLETE ORBWORKS")) << tm.last();
    tm.keys({"C-q"});
    EXPECT_EQ(testing::recorded_status(ended), 0) << tm.last();

    // What the save left; the same after a later start, which finishes only
    // what a stopped station left and must find nothing to do here.
    auto expect_saved = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(sql(data / "ORDERS.DAT",
                      "SELECT ORDER_NUM, TYPE, INV_ADJUSTED, INVOICE_NUM, SUBTOTAL, TAX, SHIP_AMT, TOTAL, PAYMENTS, "
                      "BALANCE, OPEN FROM ORDERS"),
                  "1|INVOICE|Y|501|230.0|13.0|12.5|255.5|100.0|155.5|OPEN\n");
        EXPECT_EQ(sql(data / "COMPANY.DAT", "SELECT INVOICE_NUM FROM COMPANY"), "501\n");
        EXPECT_EQ(sql(data / "INVNTORY.DAT", "SELECT PARTNUM, ON_HAND FROM INVNTORY ORDER BY PARTNUM"),
                  "A100|6.0\nB200|25.0\n");
        EXPECT_EQ(sql(data / "PAYMENTS.DAT",
                      "SELECT ORDER_NUM, INVOICE_NUM, CLIENT, CLIENT_NO, REFERENCE, PAYMENT FROM PAYMENTS"),
                  "1|501|Harbor Supply|1|DEPOSIT|100.0\n");
    };
    expect_saved("after the save");
    {
        testing::Tmux again(tmp.path());
        ASSERT_TRUE(testing::start_at_main_menu(again, data, tmp.path() / "again.status"));
        again.keys({"C-q"});
        EXPECT_EQ(testing::recorded_status(tmp.path() / "again.status"), 0) << again.last();
    }
    expect_saved("after a later start");
    // The printed copy is the user's; the run's report file is gone with the run.
    EXPECT_TRUE(std::filesystem::exists(data / "INV501.TXT"));
    EXPECT_TRUE(data_file_starting("RP3").empty());
}

}  // namespace
}  // namespace orb
