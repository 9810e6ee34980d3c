// The two-page invoice as a PDF file, in both character sets the invoice
// prints in: the bytes PRINT_ORDER writes (tests/golden, checked byte for
// byte by order_documents_test.cpp) sent to a PDF port, and the file read
// back with poppler's tools (run through run_process by support/pdf.hpp):
// its pages, the text of each page on the lines and columns the printer
// would put it, the box-drawing characters as their glyphs, and the ink on
// a rendered page.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runtime/printing/printer_port.hpp"
#include "support/golden.hpp"
#include "support/pdf.hpp"
#include "support/tempdir.hpp"

namespace orb::testing {
namespace {

namespace fs = std::filesystem;

// BYTES printed as one job on a PDF port in DIR; the file made.
fs::path print_pdf(const TempDir& dir, const std::string& bytes) {
    std::string err;
    std::unique_ptr<PortOutput> out = open_port(parse_port_setting("pdf:" + dir.path().string()), err);
    EXPECT_TRUE(out) << err;
    if (!out) return {};
    // in the routing's blocks of 255 bytes
    for (size_t at = 0; at < bytes.size(); at += 255)
        EXPECT_TRUE(out->write(bytes.data() + at, std::min<size_t>(255, bytes.size() - at))) << out->error();
    EXPECT_TRUE(out->finish()) << out->error();
    std::vector<std::string> files = pdf_files(dir.path());
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? fs::path() : dir / files[0];
}

struct Invoice {
    const char* what;
    const char* golden;
    std::vector<const char*> boxes;     // glyphs its frames are drawn with
    std::vector<const char*> absent;    // glyphs it never has
};

const Invoice kInvoices[] = {
    {"IBM character set", "print_order_multi.txt", {"╒", "═", "╤", "╕", "│", "╘", "╧", "╛", "─"}, {"|", "="}},
    {"plain character set", "print_ordere_multi.txt", {"|", "=", "-"}, {"═", "│", "─", "╒"}},
};

class PdfDocuments : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string why = pdf_tools_missing(); !why.empty()) FAIL() << why;
    }
};

TEST_F(PdfDocuments, TheTwoPageInvoiceReadsBackLineForLine) {
    for (const Invoice& inv : kInvoices) {
        SCOPED_TRACE(inv.what);
        TempDir dir;
        const std::string bytes = golden(inv.golden);
        const fs::path pdf = print_pdf(dir, bytes);
        ASSERT_FALSE(pdf.empty());
        EXPECT_EQ(pdf.filename().string().substr(0, 16), "ORBWORKS-SUPPLY_") << pdf;
        ASSERT_EQ(pdf_page_count(pdf), 2);
        const std::vector<std::vector<std::string>> want = sheets_of(bytes);
        ASSERT_EQ(want.size(), 2u);
        for (int p = 1; p <= 2; ++p) {
            SCOPED_TRACE("page " + std::to_string(p));
            const std::vector<std::string>& lines = want[static_cast<size_t>(p - 1)];
            // every word on the line and at the column the printer puts it
            std::vector<std::string> off_grid;
            const std::vector<std::string> sheet = pdf_sheet(pdf, p, 612, 792, off_grid);
            ASSERT_EQ(sheet.size(), lines.size());
            for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(sheet[i], lines[i]) << "line " << i + 1;
            EXPECT_TRUE(off_grid.empty()) << off_grid.front();
            // pdftotext's own layout: the same lines in the same order, the
            // widths of its gaps aside
            std::vector<std::string> printed;
            for (const std::string& l : lines)
                if (!words_of(l).empty()) printed.push_back(words_of(l).substr(words_of(l)[0] == ' ' ? 1 : 0));
            EXPECT_EQ(pdf_layout_lines(pdf, p), printed);
        }
        RunOutput text = run_process({"pdftotext", "-layout", pdf.string(), "-"});
        for (const char* g : inv.boxes) EXPECT_NE(text.out.find(g), std::string::npos) << g;
        for (const char* g : inv.absent) EXPECT_EQ(text.out.find(g), std::string::npos) << g;
        EXPECT_NE(text.out.find("Widget size 35"), std::string::npos) << "the second page's lines";
    }
}

TEST_F(PdfDocuments, ARenderedPageHasInkAndABlankOneHasNone) {
    TempDir dir;
    // the invoice's first page, and an empty page after it (two form feeds)
    const std::string bytes = golden("print_order_multi.txt");
    const fs::path pdf = print_pdf(dir, bytes.substr(0, bytes.find('\f') + 1) + "\f");
    ASSERT_EQ(pdf_page_count(pdf), 2);
    const long ink = pdf_dark_pixels(pdf, 1);
    // at 30 dots an inch a sheet has 255 x 330 pixels; the invoice's text
    // and frames darken some of them
    EXPECT_GT(ink, 500) << "the first page";
    EXPECT_LT(ink, 255 * 330 / 4) << "text, not a filled page";
    EXPECT_EQ(pdf_dark_pixels(pdf, 2), 0) << "the empty page";
}

}  // namespace
}  // namespace orb::testing
