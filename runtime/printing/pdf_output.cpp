// Print jobs as PDF files, drawn with cairo (see pdf_output.hpp).
#include "runtime/printing/pdf_output.hpp"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "runtime/base/text.hpp"
#include "runtime/printing/printed_pages.hpp"

namespace orb {

namespace {

// Turns the bytes of a print job into a PDF that appears in the directory only when it is
// complete. write() feeds the page splitter, which hands pages to draw(); cairo's output comes
// back through to_file() into a buffer, and flush() writes that to the still unnamed or passingly
// named file. finish() completes the document, syncs it and only then gives it its final name. The
// first failure is kept in error_ and discards the job, so later calls just return false. All jobs
// share one font, loaded at first use.
constexpr double kPitch = 72.0 / 10;       // points a column: 10 characters an inch
constexpr double kLineHeight = 72.0 / 6;   // points a line: 6 lines an inch
constexpr size_t kMaxTitle = 40;
constexpr int kMaxAttempts = 1000;         // names tried for one job

// ASCII only and independent of the locale. Titles in file names are built from these characters
// and '-', so printed text cannot bring a slash or a dot into a path.
bool alnum(uint8_t b) { return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

// ---------------------------------------------------------------- the font

struct Font {
    PdfFont info;
    cairo_font_face_t* face = nullptr;
    // Entries below 0x20 stay 0, as load_font() fills the table from 0x20 up.
    std::array<unsigned long, 256> glyph{};   // the glyph of every byte
    double advance = 0;                       // of a glyph at size 1
    double ascent = 0, descent = 0;           // at size 1
};

// Returns a copy, because the pattern owns the text and is destroyed soon after; a missing
// property gives "".
std::string pattern_string(FcPattern* p, const char* object) {
    FcChar8* s = nullptr;
    return FcPatternGetString(p, object, 0, &s) == FcResultMatch && s ? reinterpret_cast<const char*>(s) : "";
}

// The monospaced font, found once for the program's life: DejaVu Sans Mono
// where it is installed, else the font fontconfig takes for "monospace".
Font load_font() {
    Font f;
    if (!FcInit()) {
        f.info.error = "fontconfig cannot be started";
        return f;
    }
    FcPattern* match = nullptr;
    // FcFontMatch returns the nearest font even when the named one is not installed, so a match
    // counts only if it reports itself as monospaced.
    for (const char* name : {"DejaVu Sans Mono", "monospace"}) {
        FcPattern* want = FcNameParse(reinterpret_cast<const FcChar8*>(name));
        FcPatternAddInteger(want, FC_SPACING, FC_MONO);
        // fontconfig expects both substitutions before a match; they apply the system's rules and
        // fill in defaults.
        FcConfigSubstitute(nullptr, want, FcMatchPattern);
        FcDefaultSubstitute(want);
        FcResult result = FcResultNoMatch;
        FcPattern* got = FcFontMatch(nullptr, want, &result);
        FcPatternDestroy(want);
        int spacing = 0;
        if (got && FcPatternGetInteger(got, FC_SPACING, 0, &spacing) == FcResultMatch && spacing == FC_MONO) {
            match = got;
            break;
        }
        if (got) FcPatternDestroy(got);
    }
    if (!match) {
        f.info.error = "no monospaced font is installed (fonts-dejavu-core)";
        return f;
    }
    f.info.family = pattern_string(match, FC_FAMILY);
    f.info.file = pattern_string(match, FC_FILE);
    // cairo keeps its own hold on the pattern, so ours can be released at once.
    f.face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);

    // Identity matrices measure the font at size 1, so a job can scale the results to its own
    // size. Hinting is off because rounded metrics would be useless at that size: an advance of
    // 0.6 would become 1.
    cairo_matrix_t unit, identity;
    cairo_matrix_init_identity(&unit);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(f.face, &unit, &identity, options);
    cairo_font_options_destroy(options);
    FT_Face ft = scaled ? cairo_ft_scaled_font_lock_face(scaled) : nullptr;
    if (!ft) {
        f.info.error = "the font " + f.info.file + " cannot be read";
        if (scaled) cairo_scaled_font_destroy(scaled);
        cairo_font_face_destroy(f.face);
        f.face = nullptr;
        return f;
    }
    // Stands in for characters the font lacks, so a gap shows up on paper and the columns stay in
    // place. Such bytes are also listed in info.missing, as in "0xA5 0xB0".
    const unsigned long question = FT_Get_Char_Index(ft, '?');
    for (int b = 0x20; b <= 0xFF; ++b) {
        const unsigned long g = FT_Get_Char_Index(ft, printed_glyph(static_cast<uint8_t>(b)));
        if (g == 0) {
            static const char hex[] = "0123456789ABCDEF";
            if (!f.info.missing.empty()) f.info.missing += ' ';
            f.info.missing += {'0', 'x', hex[b >> 4], hex[b & 15]};
        }
        f.glyph[static_cast<size_t>(b)] = g ? g : question;
    }
    // The face has to be unlocked before the extents are asked for, since cairo needs it for them.
    cairo_ft_scaled_font_unlock_face(scaled);
    cairo_text_extents_t te;
    // One glyph is enough to measure, as the font is monospaced.
    cairo_glyph_t m{f.glyph['M'], 0, 0};
    cairo_scaled_font_glyph_extents(scaled, &m, 1, &te);
    f.advance = te.x_advance;
    cairo_font_extents_t fe;
    cairo_scaled_font_extents(scaled, &fe);
    f.ascent = fe.ascent;
    f.descent = fe.descent;
    cairo_scaled_font_destroy(scaled);
    // PdfJob divides by the advance to get its font size, so a font without width is refused here.
    if (f.advance <= 0) {
        f.info.error = "the font " + f.info.file + " has no width";
        cairo_font_face_destroy(f.face);
        f.face = nullptr;
    }
    return f;
}

const Font& the_font() {
    // Initialized once, at the first call, and a failure is kept too: a font installed later is
    // found only after a restart.
    static const Font f = load_font();
    return f;
}

// ---------------------------------------------------------------- the file

std::string sys_error(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT: return "The disk is full";
        case EROFS: return "The disk is read-only";
        case EFBIG: return "The file is too large for the disk";
        default: return std::strerror(err);
    }
}

// One job and its file. A non-empty error_ means it has failed, and a null cr_ that it has ended
// or was never started. The job owns the descriptor, the passing name and the cairo objects, and
// discard() releases them all.
class PdfJob : public PortOutput {
public:
    static std::unique_ptr<PdfJob> open(const std::string& dir, Paper paper, std::string& error) {
        const Font& font = the_font();
        // A path ending in a slash has an empty filename(), so messages then show the whole path.
        const std::string shown = std::filesystem::path(dir).filename().string().empty()
                                      ? dir
                                      : std::filesystem::path(dir).filename().string();
        if (!font.face) {
            error = font.info.error;
            return nullptr;
        }
        std::unique_ptr<PdfJob> job(new PdfJob(dir, shown, paper, font));
        // without a name until it is complete; a passing name where the
        // file system cannot do that
        job->fd_ = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        // These errors are taken to mean that O_TMPFILE is not supported here; others, such as
        // EACCES, are reported as they are.
        if (job->fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            job->temp_ = (std::filesystem::path(dir) / ".orbpdf-XXXXXX").string();
            // mkostemp replaces the X's in place, so temp_ then holds the real name. After a
            // failure it is emptied, so that discard() does not unlink a file this job never made.
            job->fd_ = ::mkostemp(job->temp_.data(), O_CLOEXEC);
            if (job->fd_ < 0) job->temp_.clear();
        }
        if (job->fd_ < 0) {
            error = shown + ": " + sys_error(errno);
            return nullptr;
        }
        if (!job->start()) {
            error = job->error_;
            return nullptr;
        }
        return job;
    }

    // After a successful finish() there is nothing left to discard, so the named file stays.
    ~PdfJob() override { discard(); }

    // Data after finish() or cancel() is an error, since there is no drawing context left to take
    // it.
    bool write(const char* data, size_t size) override {
        if (!error_.empty()) return false;
        if (!cr_) return fail(shown_ + ": the job has ended");
        return pages_.feed(std::string_view(data, size)) || fail_drawing();
    }
    bool holds_copies() const override { return true; }
    // Ends the current copy without closing the document, so the copies follow one another in the
    // same PDF.
    bool next_copy() override {
        if (!error_.empty()) return false;
        return pages_.end_copy() || fail_drawing();
    }
    // Leaves no file behind and records no error; the text passed in is not used.
    bool cancel(std::string_view) override {
        discard();
        return true;
    }
    bool finish() override {
        if (!error_.empty() || !cr_) return error_.empty() ? fail(shown_ + ": the job has ended") : false;
        // Has to come before title_ is read and cr_ destroyed: a page drawn here may supply the
        // title and needs the context.
        if (!pages_.end_copy()) return fail_drawing();
        const std::string title = title_.empty() ? "REPORT" : title_;
        // Metadata must be set before the surface is finished. The readable title goes into the
        // document, the reduced one into the file name.
        cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title_text_.empty() ? title.c_str() : title_text_.c_str());
        cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "ORBWORKS");
        cairo_destroy(cr_);
        cr_ = nullptr;
        // Finishing makes cairo write the rest of the document through to_file(), so the status is
        // read after it and before the surface is destroyed.
        cairo_surface_finish(surface_);
        const cairo_status_t status = cairo_surface_status(surface_);
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
        if (status != CAIRO_STATUS_SUCCESS) return fail_status(status);
        // to_file() writes only when the buffer reaches kBuffer, so the end of the document is
        // usually still waiting here.
        if (!flush()) return fail(shown_ + ": " + sys_error(write_errno_));
        // the mode a new file gets here
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // mkostemp creates files with mode 0600, so the usual mode is set by hand: with a umask of
        // 022, 0666 & ~022 is 0644. The sync comes before place(), so the name never appears ahead
        // of the data.
        if (::fchmod(fd_, 0666 & ~mask) != 0 || ::fsync(fd_) != 0) return fail(shown_ + ": " + sys_error(errno));
        if (int e = place(title)) return fail(shown_ + ": " + sys_error(e));
        // Forgotten before the close, so that fail() and the destructor cannot close the same
        // number again. On Linux the descriptor is gone even after EINTR, which therefore counts
        // as success.
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) return fail(shown_ + ": " + sys_error(errno));
        return true;
    }

private:
    // The page callback captures this, and start() gives the same pointer to cairo, so a job must
    // stay at one address; open() keeps it on the heap.
    PdfJob(std::string dir, std::string shown, Paper paper, const Font& font)
        : dir_(std::move(dir)), shown_(std::move(shown)), font_(font),
          pages_([this](const PrintedPage& p) { return draw(p); }), when_(std::time(nullptr)) {
        // Sizes are in points, 72 to the inch: 612 by 792 is 8.5 by 11 inches. What the grid of
        // columns and lines leaves over is split evenly between opposite margins.
        width_ = paper == Paper::A4 ? 595.276 : 612.0;
        height_ = paper == Paper::A4 ? 841.890 : 792.0;
        left_ = (width_ - kPrintedColumns * kPitch) / 2;
        top_ = (height_ - kPrintedLines * kLineHeight) / 2;
        // Makes one glyph exactly one column wide: an advance of 0.6 gives 7.2 / 0.6 = 12 points.
        size_ = kPitch / font_.advance;
        // the glyphs' height centred on the line
        baseline_ = (kLineHeight + (font_.ascent - font_.descent) * size_) / 2;
        buffer_.reserve(kBuffer);
    }

    static constexpr size_t kBuffer = 1 << 16;

    bool start() {
        surface_ = cairo_pdf_surface_create_for_stream(&PdfJob::to_file, this, width_, height_);
        cr_ = cairo_create(surface_);
        // cairo_create takes over an error of its surface, so this one check covers both calls.
        if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) return fail_status(cairo_status(cr_));
        cairo_set_font_face(cr_, font_.face);
        set_condensed(1.0);
        cairo_set_source_rgb(cr_, 0, 0, 0);
        glyphs_.reserve(kPrintedLines * kPrintedColumns);
        return true;
    }

    // Only the horizontal scale changes, so condensed text keeps its height and line spacing.
    void set_condensed(double scale) {
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, size_ * scale, size_);
        cairo_set_font_matrix(cr_, &m);
        scale_ = scale;
    }

    // One page: every character of it in one cairo_show_glyphs.
    bool draw(const PrintedPage& page) {
        const size_t width = page.width();
        // A page wider than the grid is squeezed to fit: at twice kPrintedColumns the scale is 0.5
        // and the pitch 3.6 points. The scale is chosen for each page, so a normal page after a
        // wide one goes back to 1.0.
        const double scale = width > kPrintedColumns ? static_cast<double>(kPrintedColumns) / static_cast<double>(width) : 1.0;
        if (scale != scale_) set_condensed(scale);
        const double pitch = kPitch * scale;
        glyphs_.clear();
        for (int row = 0; row < page.used; ++row) {
            const std::string& line = page.lines[static_cast<size_t>(row)];
            // The title comes from the first line that yields one while the page count is still 0;
            // lines without letters or digits leave it empty and the search goes on.
            if (title_.empty() && pages_.pages() == 0) take_title(line);
            const double y = top_ + row * kLineHeight + baseline_;
            for (size_t col = 0; col < line.size(); ++col) {
                const auto b = static_cast<uint8_t>(line[col]);
                // Blanks need no glyph, because every position is worked out from the column
                // number.
                if (b == ' ') continue;
                glyphs_.push_back({font_.glyph[b], left_ + static_cast<double>(col) * pitch, y});
            }
        }
        // An empty page draws no glyphs but is still emitted, which keeps the page count right.
        if (!glyphs_.empty()) cairo_show_glyphs(cr_, glyphs_.data(), static_cast<int>(glyphs_.size()));
        cairo_show_page(cr_);
        // An error stays in the cairo context, so one check covers all the calls of the page.
        return cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
    }

    void take_title(const std::string& line) {
        title_ = file_title(line);
        if (title_.empty()) return;
        // the document's title: the line as printed, its blanks run together
        std::string text;
        for (const char ch : line) {
            const char32_t g = printed_glyph(static_cast<uint8_t>(ch));
            // Drops leading blanks and all but one of a run: "  SALES   REPORT" becomes "SALES
            // REPORT".
            if (g == U' ' && (text.empty() || text.back() == ' ')) continue;
            utf8_append(text, g);
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        title_text_ = text;
    }

    // Called by cairo with pieces of the document. After the first failed write it refuses the
    // rest, so no later piece lands behind a gap.
    static cairo_status_t to_file(void* closure, const unsigned char* data, unsigned int length) {
        auto* job = static_cast<PdfJob*>(closure);
        if (job->write_errno_) return CAIRO_STATUS_WRITE_ERROR;
        job->buffer_.append(reinterpret_cast<const char*>(data), length);
        if (job->buffer_.size() >= kBuffer && !job->flush()) return CAIRO_STATUS_WRITE_ERROR;
        return CAIRO_STATUS_SUCCESS;
    }

    bool flush() {
        if (write_errno_) return false;
        write_errno_ = write_all(fd_, buffer_.data(), buffer_.size());
        // Emptied after a failure too: the error is final, and nothing is tried again.
        buffer_.clear();
        return write_errno_ == 0;
    }

    // The complete file given its name; 0 or the errno of the failure.
    int place(const std::string& title) {
        // A file without a name can be linked through its entry in /proc; AT_SYMLINK_FOLLOW makes
        // the new name point to the file and not to that entry.
        const std::string fd_path = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
            const std::string name = (std::filesystem::path(dir_) / pdf_file_name(title, when_, attempt)).string();
            int rc;
            if (!temp_.empty()) {
                // Unlike a rename, a link fails with EEXIST when the name is taken, so an earlier
                // print is not overwritten.
                rc = ::link(temp_.c_str(), name.c_str());
            } else {
                rc = ::linkat(AT_FDCWD, fd_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
                // Without a usable /proc the descriptor itself is linked, which Linux may allow
                // only with extra privileges.
                if (rc != 0 && errno == ENOENT && ::access("/proc/self/fd", X_OK) != 0)
                    rc = ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
            }
            if (rc == 0) {
                if (!temp_.empty()) {
                    ::unlink(temp_.c_str());
                    temp_.clear();
                }
                return 0;
            }
            // Only a taken name leads to another attempt, with the next number in the name.
            if (errno != EEXIST) return errno;
        }
        return EEXIST;
    }

    // Everything of the job goes: the surface, the file without a name (or
    // its passing name).
    void discard() {
        // Each member is reset once released, so discard() can run again, as it does in the
        // destructor after a failure.
        if (cr_) cairo_destroy(cr_);
        cr_ = nullptr;
        if (surface_) {
            // Finishing the surface would still produce output; with an error set, to_file() turns
            // it away. An earlier error is kept.
            write_errno_ = write_errno_ ? write_errno_ : EPIPE;   // nothing more reaches the file
            cairo_surface_finish(surface_);
            cairo_surface_destroy(surface_);
        }
        surface_ = nullptr;
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!temp_.empty()) ::unlink(temp_.c_str());
        temp_.clear();
    }

    // The first error wins, as later ones are usually its consequences. The result is false, so
    // callers can return it directly.
    bool fail(std::string e) {
        if (error_.empty()) error_ = std::move(e);
        discard();
        return false;
    }
    bool fail_status(cairo_status_t status) {
        // cairo knows only that a write failed; the saved errno tells why, for instance a full
        // disk.
        if (status == CAIRO_STATUS_WRITE_ERROR && write_errno_) return fail(shown_ + ": " + sys_error(write_errno_));
        return fail(shown_ + ": " + cairo_status_to_string(status));
    }
    bool fail_drawing() { return fail_status(cr_ ? cairo_status(cr_) : CAIRO_STATUS_WRITE_ERROR); }

    std::string dir_, shown_;
    const Font& font_;
    PageSplitter pages_;
    // Taken when the job is opened, so the file name carries the start time however long the
    // printing lasts.
    std::time_t when_;
    double width_ = 0, height_ = 0, left_ = 0, top_ = 0, size_ = 0, baseline_ = 0, scale_ = 0;
    int fd_ = -1;
    std::string temp_;   // the passing name, when the file has one
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::vector<cairo_glyph_t> glyphs_;
    std::string buffer_;
    // Once set, nothing more is written to the file.
    int write_errno_ = 0;
    std::string title_, title_text_;
};

}  // namespace

// Reduces a printed line to a name such as "SALES-REPORT". Spaced-out headings are pulled
// together: "S A L E S  REPORT" gives the same result, and the double blank keeps the words apart.
std::string file_title(std::string_view line) {
    // the words: runs of letters and digits; a single character one blank
    // after another single character is the next letter of the same word
    std::vector<std::string> words;
    bool last_single = false;
    size_t i = 0;
    while (i < line.size()) {
        if (!alnum(static_cast<uint8_t>(line[i]))) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < line.size() && alnum(static_cast<uint8_t>(line[j]))) ++j;
        const bool single = j - i == 1;
        // Looks two characters back, so exactly one blank may separate the letters: "A B  C" gives
        // the words "AB" and "C".
        if (single && last_single && line[i - 1] == ' ' && i >= 2 && alnum(static_cast<uint8_t>(line[i - 2]))) {
            words.back() += line[i];
        } else {
            words.emplace_back(line.substr(i, j - i));
        }
        last_single = single;
        i = j;
    }
    std::string title;
    for (const std::string& w : words) {
        const size_t room = kMaxTitle - title.size() - (title.empty() ? 0 : 1);
        if (w.size() > room) {
            // A first word that is too long is cut, as dropping it would leave no title; a later
            // one ends the title before it.
            if (title.empty()) title = w.substr(0, kMaxTitle);
            break;
        }
        if (!title.empty()) title += '-';
        title += w;
    }
    return title;
}

// The stamp is local time to the second, so jobs with the same title can collide within one
// second; attempt 2 then ends in "-2.pdf". The first attempt carries no number.
std::string pdf_file_name(const std::string& title, std::time_t when, int attempt) {
    std::tm tm{};
    localtime_r(&when, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string name = (title.empty() ? std::string("REPORT") : title) + "_" + stamp;
    if (attempt > 1) name += "-" + std::to_string(attempt);
    return name + ".pdf";
}

// Loads the font if no job has done so yet; after a failure the info holds the error text.
const PdfFont& pdf_font() { return the_font().info; }

// Clears error first, so a text found there afterwards belongs to this call.
std::unique_ptr<PortOutput> open_pdf_job(const std::string& dir, Paper paper, std::string& error) {
    error.clear();
    return PdfJob::open(dir, paper, error);
}

}  // namespace orb

// fontconfig keeps a few hundred bytes of its configuration that it frees
// only in FcFini(), which the program never calls while cairo may hold its
// fonts: not a leak of ours, so the leak checker of the sanitizer builds is
// told to pass over it.
#if defined(__SANITIZE_ADDRESS__)
#define ORB_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORB_LEAK_CHECKED 1
#endif
#endif
#ifdef ORB_LEAK_CHECKED
// The leak checker looks this function up by its name, hence the C linkage.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
