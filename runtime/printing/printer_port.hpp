// The printer ports LPT1 to LPT4.
//
// A port leads to one of four places, chosen per port by the environment
// variables ORB_LPT1 .. ORB_LPT4:
//
//   device:/dev/usb/lp0     a printer device (parallel or USB)
//   queue:NAME              a print queue of the spooler (CUPS)
//   file:/path/name         a file; every job is appended to it
//   pdf:/path/dir           a directory; every job becomes a PDF file of
//                           its own there, on US Letter paper; "pdf:DIR;a4"
//                           (or ";letter") chooses the paper (pdf_output.hpp)
//
// A port without a setting leads to /dev/lpN-1, else /dev/usb/lpN-1, when
// that device exists, else to the system's default print queue when there is
// one. A port that leads nowhere (no device, no default queue, or a setting
// that cannot be read) is never ready and cannot be opened: nothing is ever
// thrown away as if it had been printed.
//
// A queue job is handed to the spooler's `lp -d NAME -o raw` (run from an
// argument vector, never through a shell), its bytes written to lp's standard
// input: the report file already holds printer bytes, so the spooler must not
// filter them. The job is complete when lp has read everything and ended with
// status 0; any other end is an error. The queue's state is read with
// `lpstat` in the C locale (no libcups headers are needed to build).
//
// The status of a port is the PC's printer status byte (bits below).
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orb {

// ---- the printer status byte
constexpr uint8_t LPT_TIMEOUT = 0x01;     // the printer did not answer
constexpr uint8_t LPT_IO_ERROR = 0x08;
constexpr uint8_t LPT_SELECTED = 0x10;
constexpr uint8_t LPT_PAPER_OUT = 0x20;
constexpr uint8_t LPT_ACK = 0x40;
constexpr uint8_t LPT_NOT_BUSY = 0x80;
constexpr uint8_t LPT_READY = LPT_NOT_BUSY | LPT_SELECTED;   // 0x90
constexpr uint8_t LPT_NOWHERE = LPT_IO_ERROR | LPT_TIMEOUT;  // 0x09: no printer behind the port

// Whether a status byte says the printer can take a job: not out of paper,
// not busy, no time-out, no I/O error.
constexpr bool lpt_ready(uint8_t status) {
    return (status & LPT_PAPER_OUT) == 0 && (status & LPT_NOT_BUSY) != 0 && (status & LPT_TIMEOUT) == 0 &&
           (status & LPT_IO_ERROR) == 0;
}

// "LPT1" .. "LPT4" (trailing blanks and case ignored) to 0 .. 3; -1 otherwise.
int port_number(std::string_view name);

// The paper of the pages of a PDF file.
enum class Paper { Letter, A4 };

// Where a port leads: which of the four places (None: nowhere), and which one.
struct PortTarget {
    enum class Place { None, Device, Queue, File, Pdf };
    Place place = Place::None;
    std::string where;   // the device, the queue's name, the file or the directory of PDF files
    std::string why;     // Place::None: why the port leads nowhere
    Paper paper = Paper::Letter;   // Place::Pdf
};

// The value of a port's setting read ("device:/dev/lp0"); a value that cannot
// be read gives Place::None with the reason.
PortTarget parse_port_setting(std::string_view value);

// Where port N (0 .. 3) leads now: its setting, else the defaults above.
PortTarget port_target(int port);

// The system's default print queue ("" when there is none or the spooler
// cannot be reached).
std::string default_print_queue();

// The status byte of a printer device from its Linux LPGETSTATUS status:
// the same bits as the PC's, except that acknowledge and error are inverted.
// TIMEOUT adds the time-out bit. A ready printer (0xD8) reads 0x90.
constexpr uint8_t bios_from_lp_status(int lp_status, bool timeout) {
    return static_cast<uint8_t>(((lp_status & 0xF8) ^ 0x48) | (timeout ? LPT_TIMEOUT : 0));
}

// The status byte of queue QUEUE from what `lpstat -l -p QUEUE -a QUEUE` wrote
// (C locale) and its exit status: idle or printing and accepting 0x90;
// stopped or rejecting jobs 0x08; out of paper 0x20 (these two may add up);
// a queue that lpstat does not know, or a failed lpstat, 0x09.
uint8_t queue_status_from_lpstat(std::string_view queue, std::string_view output, int exit_status);

// The status byte of a target: a file is always ready; a directory of PDF
// files when it is a directory the program may write in (else 0x09); a
// device from its driver (a device that cannot be opened or asked: 0x09; one
// that another program holds open: busy); a queue from the spooler.
uint8_t target_status(const PortTarget& target);
uint8_t port_status(int port);

// A job being sent to a port.
class PortOutput {
public:
    virtual ~PortOutput() = default;
    // Writes all SIZE bytes; false with error() set.
    virtual bool write(const char* data, size_t size) = 0;
    // Ends the job: the device or file is closed, a queue job is handed over
    // and lp's verdict awaited, a PDF file put in its place. False with
    // error() set.
    virtual bool finish() = 0;
    // Whether the copies of a report go into this one job, one after the
    // other (a PDF file holds them all), rather than into a job each.
    virtual bool holds_copies() const { return false; }
    // In a job that holds copies: the copy before is complete and the next
    // starts on a page of its own. False with error() set.
    virtual bool next_copy() { return true; }
    // Ends a job that the user cancelled part-way. A printer is given NOTICE
    // (the words that say so) after what it had, and the job is ended as
    // finish() ends it; a PDF job is thrown away instead, leaving no file.
    // False with error() set.
    virtual bool cancel(std::string_view notice) { return write(notice.data(), notice.size()) && finish(); }
    const std::string& error() const { return error_; }

protected:
    std::string error_;
};

// Writes all of DATA to FD (again after an interruption); 0 or the errno of
// the failure.
int write_all(int fd, const char* data, size_t size);

// Opens TARGET for one job; nullptr with ERROR set when it cannot be opened.
std::unique_ptr<PortOutput> open_port(const PortTarget& target, std::string& error);

}  // namespace orb
