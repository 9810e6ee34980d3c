// UPD_COMPANY: name and address, default tax, invoice comments, margins,
// financing factors, printer and the last invoice number.
#include "settings/company.hpp"

#include "shell/engines/stop_message.hpp"
#include "data/station/station.hpp"
#include "shell/engines/update_form.hpp"
#include "runtime/console/windows.hpp"
#include "data/records/layouts/company.hpp"

namespace orb {

namespace {

// A margin is a percent put on the cost: 0 to 999.99. Its field is wide
// enough for 1000.00, so that a typed 1000 is refused on leaving the field
// (the bell, the cursor stays) rather than cut to 100 while typing.
constexpr double kMaxMargin = 999.99;
Picture margin_picture() { return Picture::number(7, 2); }

// A financing factor: ten places in eleven columns, ".0500000000"; typed as
// ".05" or "0.05". There is no room for a whole digit.
Picture factor_picture() { return Picture::number(11, 10); }

// The company form's fields, by handle.
enum class CompanyField {
    Company, Address1, Address2, City, State, Zip, Phone, Tax, Comment1, Comment2, Comment3,
    Class1Margin, Class2Margin, Class3Margin, Term3, Factor3, Term4, Factor4, Term5, Factor5,
    Printer, InvoiceNumber, Count
};

const FormDef& company_form() {
    using C = CompanyRec;
    using F = CompanyField;
    static const FormDef form{
        .file = &DataFiles::COMPANY,
        .help = "COMPANY",
        .window = full_screen(" COMPANY INFORMATION "),
        .message_row = 24,
        .texts = {
            {10, 11, "Enter Comments Unique To Your Company To Be Printed On Invoices."},
            {15, 11, "(These comments will automatically center when printed.)"},
            {21, 32, "(Use IBM For Line Drawing Capability)"},
        },
        .fields = {
            entry(F::Company, 2, 34, &C::COMPANY, Picture::text(32)).label(2, 20, "COMPANY NAME"),
            entry(F::Address1, 3, 34, &C::ADD1, Picture::text(32)).label(3, 20, "ADDRESS #1  "),
            entry(F::Address2, 4, 34, &C::ADD2, Picture::text(32)).label(4, 20, "ADDRESS #2"),
            entry(F::City, 5, 34, &C::CITY, Picture::text(17)).label(5, 20, "CITY"),
            entry(F::State, 5, 63, &C::STATE, Picture::text(3)).label(5, 57, "STATE"),
            entry(F::Zip, 6, 34, &C::ZIP, Picture::text(10)).label(6, 20, "ZIP CODE"),
            entry(F::Phone, 7, 34, &C::PHONE, Picture::text(14)).label(7, 20, "PHONE NUMBER"),
            entry(F::Tax, 7, 71, &C::TAXPCT, Picture::number(6, 2)).label(7, 50, "DEFAULT SALES TAX %: "),
            entry(F::Comment1, 11, 11, &C::COM1, Picture::text(60)),
            entry(F::Comment2, 12, 11, &C::COM2, Picture::text(60)),
            entry(F::Comment3, 13, 11, &C::COM3, Picture::text(60)),
            entry(F::Class1Margin, 17, 36, &C::C1MARGIN, margin_picture())
                .label(17, 7, "PRICE CLASS 1 DEFAULT MARGIN")
                .range(0, kMaxMargin),
            entry(F::Class2Margin, 17, 54, &C::C2MARGIN, margin_picture()).label(17, 46, "CLASS 2").range(0, kMaxMargin),
            entry(F::Class3Margin, 17, 72, &C::C3MARGIN, margin_picture()).label(17, 64, "CLASS 3").range(0, kMaxMargin),
            entry(F::Term3, 19, 5, &C::TIMEFIN3, Picture::text(5)).label(19, 11, "FINANCING FACTOR"),
            entry(F::Factor3, 19, 29, &C::FIN3, factor_picture()),
            entry(F::Term4, 19, 41, &C::TIMEFIN4, Picture::text(5)),
            entry(F::Factor4, 19, 47, &C::FIN4, factor_picture()),
            entry(F::Term5, 19, 60, &C::TIMEFIN5, Picture::text(5)),
            entry(F::Factor5, 19, 66, &C::FIN5, factor_picture()),
            option(F::Printer, 21, 25, {"IBM", "EPSON"}, &C::PRINTER).label(21, 6, "PRINTER EMULATION"),
            entry(F::InvoiceNumber, 23, 25, &C::INVOICE_NUM, Picture::number(9)).label(23, 7, "CURRENT INVOICE # "),
        },
    };
    return form;
}

}  // namespace

void UPD_COMPANY(Station& st) {
    const Request entered = st.GLO.REQUEST;
    // The settings as they are now; G_OPENFILES makes sure record 1 exists.
    if (!st.COMPANY.get_recno(1)) {
        stop_message(st, "Error: " + st.error() + " Reading COMPANY");
        return;
    }
    // Always a change of record 1 with its re-read and compare: a request
    // left over from elsewhere must not add or delete the company record,
    // and a save must not overwrite what another station saved meanwhile.
    // Saved: the request stays a change; cancelled: the caller's comes back.
    if (call_with(st, Request::Change, [](Station& s) { run_form(s, company_form()); }, entered) ==
        Request::Done)
        st.GLO.REQUEST = Request::Change;
}

}  // namespace orb
