// The printer ports: where a port leads, its status byte, jobs to a file, a
// device and a print queue of a private spooler, and INTERRUPT's printer
// status service.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/cups.hpp"
#include "runtime/printing/interrupt.hpp"
#include "runtime/printing/printer_port.hpp"
#include "support/tempdir.hpp"

namespace orb::testing {
namespace {

using Place = PortTarget::Place;

// Port numbers count from zero, so LPT1 is 0 and LPT4 is 3; -1 stands for a name that is no port.
// Case and a trailing space are ignored, but the digit has to be the whole rest of the name: LPT12
// must not be taken for LPT1.
TEST(PrinterPort, PortNamesNumberTheFourPorts) {
    struct Case { const char* name; int number; };
    const Case cases[] = {
        {"LPT1", 0}, {"LPT2", 1}, {"LPT3", 2}, {"LPT4", 3}, {"lpt2", 1}, {"LPT3 ", 2},
        {"LPT0", -1}, {"LPT5", -1}, {"LPT12", -1}, {"PRN", -1}, {"", -1}, {"COM1", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(port_number(c.name), c.number) << '"' << c.name << '"';
}

// The text before the first colon picks the place and the rest is kept as it stands, spaces
// included. Nothing checks here that the device, queue or file exists, so a relative file name
// passes too.
TEST(PrinterPort, SettingsNameADeviceAQueueOrAFile) {
    struct Case { const char* value; Place place; const char* where; };
    const Case cases[] = {
        {"device:/dev/usb/lp0", Place::Device, "/dev/usb/lp0"},
        {"queue:Office_Laser", Place::Queue, "Office_Laser"},
        {"file:/tmp/printer out.prn", Place::File, "/tmp/printer out.prn"},
        {"file:relative.prn", Place::File, "relative.prn"},
        // nothing after the colon, an unknown form, a prefix in the wrong case
        {"queue:", Place::None, ""},
        {"device:", Place::None, ""},
        {"file:", Place::None, ""},
        {"/dev/lp0", Place::None, ""},
        {"printer:office", Place::None, ""},
        {"Queue:office", Place::None, ""},
    };
    for (const Case& c : cases) {
        PortTarget t = parse_port_setting(c.value);
        EXPECT_EQ(t.place, c.place) << c.value;
        EXPECT_EQ(t.where, c.where) << c.value;
        // A setting that cannot be used has to be quoted in full in the reason, so that the user
        // can see which value was refused.
        if (c.place == Place::None) {
            EXPECT_NE(t.why.find(c.value), std::string::npos) << t.why;
        }
    }
}

// Port n is read from ORB_LPT(n+1): port 0 from ORB_LPT1, port 3 from ORB_LPT4. The two usable
// settings differ in place and name, so a mix-up of the variables would show.
TEST(PrinterPort, PortSettingComesFromItsOwnVariable) {
    ScopedEnv one("ORB_LPT1", "queue:front-desk");
    ScopedEnv two("ORB_LPT2", "file:/tmp/orb-lpt2.prn");
    ScopedEnv four("ORB_LPT4", "bogus");
    EXPECT_EQ(port_target(0).place, Place::Queue);
    EXPECT_EQ(port_target(0).where, "front-desk");
    EXPECT_EQ(port_target(1).place, Place::File);
    EXPECT_EQ(port_target(1).where, "/tmp/orb-lpt2.prn");
    // Here the reason must name the variable, not just the value, because the user has to know
    // which of the four to correct.
    PortTarget bad = port_target(3);
    EXPECT_EQ(bad.place, Place::None);
    EXPECT_NE(bad.why.find("ORB_LPT4"), std::string::npos) << bad.why;
    // Numbers outside 0 to 3 give a target without a place, so a caller may pass a number it has
    // not checked.
    EXPECT_EQ(port_target(4).place, Place::None);
    EXPECT_EQ(port_target(-1).place, Place::None);
}

// The conversion keeps the upper five bits, flips acknowledge (0x40) and error (0x08), and sets
// bit 0 on a time-out. For 0xDF: masked with 0xF8 it is 0xD8, and 0xD8 ^ 0x48 is 0x90.
TEST(PrinterPort, DeviceStatusIsTheDriverStatusWithAckAndErrorInverted) {
    // The ready flag is judged from the converted byte, not from the driver's. Acknowledge has no
    // say in it: 0x90 and 0xD0 are both ready, while paper out, error, busy or a time-out each
    // make the port not ready.
    struct Case { int lp; bool timeout; uint8_t bios; bool ready; };
    const Case cases[] = {
        {0xD8, false, 0x90, true},    // not busy, no acknowledge, selected, no error
        {0xDF, false, 0x90, true},    // the driver's low bits are not status
        {0xF8, false, 0xB0, false},   // paper out
        {0x58, false, 0x10, false},   // busy
        {0xD0, false, 0x98, false},   // error
        {0x98, false, 0xD0, true},    // acknowledge
        {0xD8, true, 0x91, false},    // time-out
        {0x00, false, 0x48, false},   // nothing connected: busy, error
    };
    for (const Case& c : cases) {
        const uint8_t b = bios_from_lp_status(c.lp, c.timeout);
        EXPECT_EQ(b, c.bios) << std::hex << c.lp;
        EXPECT_EQ(lpt_ready(b), c.ready) << std::hex << c.lp;
    }
}

// What lpstat -l -p NAME -a NAME writes in the C locale (from cups 2.4).
constexpr const char* kIdle =
    "printer office is idle.  enabled since Tue Dec 22 03:57:42 2026\n"
    "\tForm mounted:\n\tContent types: any\n\tDescription: office\n\tAlerts: none\n\tLocation: \n"
    "\tConnection: direct\n\tUsers allowed:\n\t\t(all)\n"
    "office accepting requests since Tue Dec 22 03:57:42 2026\n";

// Ready is 0x90, an error 0x08, paper out 0x20, and 0x09 means that the queue could not be found
// or asked. Error and paper out add up, so a stopped queue without paper gives 0x28, and either
// one takes the ready bits away.
TEST(PrinterPort, QueueStatusFromTheSpoolersWords) {
    // The exit status counts before the text: with -1 even the output of an idle queue gives 0x09.
    struct Case { const char* what; const char* out; int exit_status; uint8_t status; };
    // Two lines are needed for an answer, the one that starts with "printer office" and the one
    // about accepting requests; if either is absent the result is 0x09. The name must match as a
    // whole word, or office2 would answer for office.
    const Case cases[] = {
        {"idle and accepting", kIdle, 0, 0x90},
        {"printing", "printer office now printing office-12.  enabled since Tue Dec 22 2026\n\tAlerts: none\n"
                     "office accepting requests since Tue Dec 22 2026\n", 0, 0x90},
        {"stopped", "printer office disabled since Tue Dec 22 2026 -\n\tPaused\n\tAlerts: paused\n"
                    "office accepting requests since Tue Dec 22 2026\n", 0, 0x08},
        {"rejecting", "printer office is idle.  enabled since Tue Dec 22 2026\n\tRejecting Jobs\n\tAlerts: none\n"
                      "office not accepting requests since Tue Dec 22 2026 -\n\tRejecting Jobs\n", 0, 0x08},
        {"out of paper", "printer office is idle.  enabled since Tue Dec 22 2026\n\tAlerts: media-empty-error\n"
                         "office accepting requests since Tue Dec 22 2026\n", 0, 0x20},
        {"paper needed", "printer office now printing office-3.  enabled since Tue Dec 22 2026\n"
                         "\tAlerts: cups-waiting-for-job-completed media-needed-warning\n"
                         "office accepting requests since Tue Dec 22 2026\n", 0, 0x20},
        {"stopped and out of paper", "printer office disabled since Tue Dec 22 2026 -\n"
                                     "\tAlerts: media-empty-error paused\n"
                                     "office accepting requests since Tue Dec 22 2026\n", 0, 0x28},
        {"unknown queue", "", 1, 0x09},
        {"lpstat failed", kIdle, -1, 0x09},
        {"another queue of a longer name", "printer office2 is idle.  enabled since Tue Dec 22 2026\n"
                                           "office2 accepting requests since Tue Dec 22 2026\n", 0, 0x09},
        {"no accepting line", "printer office is idle.  enabled since Tue Dec 22 2026\n", 0, 0x09},
        // the media reasons of another printer's section do not count
        {"alerts of another section", "printer office is idle.  enabled since Tue Dec 22 2026\n\tAlerts: none\n"
                                      "printer other is idle.  enabled since Tue Dec 22 2026\n"
                                      "\tAlerts: media-empty-error\n"
                                      "office accepting requests since Tue Dec 22 2026\n", 0, 0x90},
    };
    for (const Case& c : cases)
        EXPECT_EQ(queue_status_from_lpstat("office", c.out, c.exit_status), c.status) << c.what;
    // queue names are not case-sensitive to the spooler
    EXPECT_EQ(queue_status_from_lpstat("OFFICE", kIdle, 0), 0x90);
}

// Each job opens the file anew, so the second one would wipe out the first if opening truncated
// the file instead of adding to it.
TEST(PrinterPort, AFileIsReadyAndEveryJobIsAddedAtItsEnd) {
    TempDir dir;
    const std::string path = (dir / "lpt.prn").string();
    PortTarget t = parse_port_setting("file:" + path);
    // Asked before a job has created the file: readiness does not depend on the file being there.
    EXPECT_EQ(target_status(t), LPT_READY);
    // The length 9 is given because the text holds a zero byte, at which a plain C string would
    // end; the 0xFF after it must reach the file as well.
    const std::string first("first\r\n\0\xff", 9), second = "second\f";
    for (const std::string& job : {first, second}) {
        std::string err;
        std::unique_ptr<PortOutput> out = open_port(t, err);
        ASSERT_TRUE(out) << err;
        EXPECT_TRUE(out->write(job.data(), job.size())) << out->error();
        EXPECT_TRUE(out->finish()) << out->error();
    }
    // The comparison is exact, so neither a line end nor a form feed may be put between the jobs
    // or after them.
    EXPECT_EQ(read_file(path), first + second);
}

TEST(PrinterPort, APortThatLeadsNowhereIsNotReadyAndCannotBeOpened) {
    TempDir dir;
    // Being ready and being openable are separate questions, hence the flag: /dev/null reports the
    // same status as a missing device, yet it can be opened.
    struct Case { const char* what; PortTarget target; bool opens; };
    const Case cases[] = {
        {"no printer", PortTarget{Place::None, "", "LPT1 has no printer"}, false},
        {"missing device", PortTarget{Place::Device, (dir / "lp9").string(), ""}, false},
        // a device that is no printer: the status cannot be read
        {"not a printer", PortTarget{Place::Device, "/dev/null", ""}, true},
    };
    for (const Case& c : cases) {
        const uint8_t s = target_status(c.target);
        EXPECT_EQ(s, LPT_NOWHERE) << c.what;
        EXPECT_FALSE(lpt_ready(s)) << c.what;
        std::string err;
        std::unique_ptr<PortOutput> out = open_port(c.target, err);
        EXPECT_EQ(out != nullptr, c.opens) << c.what << ": " << err;
        // A refused open must leave a reason in err, since the null pointer alone tells the caller
        // nothing.
        if (!c.opens) {
            EXPECT_FALSE(err.empty()) << c.what;
        }
    }
    // a file in a directory that does not exist: ready (a file always is), but opening it fails
    std::string err;
    EXPECT_FALSE(open_port(parse_port_setting("file:" + (dir / "no" / "x.prn").string()), err));
    EXPECT_NE(err.find("x.prn"), std::string::npos) << err;
}

// A queue is reached through the spooler's command line tools. With PATH set to an empty directory
// none can be found, which must come out as an error or an empty name.
TEST(PrinterPort, WithoutLpAQueueJobFailsAndThereIsNoDefaultQueue) {
    TempDir empty;
    ScopedEnv path("PATH", empty.path().string());
    ScopedEnv lpt("ORB_LPT1", std::nullopt);
    std::string err;
    EXPECT_FALSE(open_port(parse_port_setting("queue:office"), err));
    EXPECT_NE(err.find("lp"), std::string::npos) << err;
    // The status of a queue needs the tools too, so it falls back to the same byte as for a port
    // that leads nowhere.
    EXPECT_EQ(target_status(parse_port_setting("queue:office")), LPT_NOWHERE);
    EXPECT_EQ(default_print_queue(), "");
    // An unset port can also lead to a printer device of the machine. Where one exists for LPT1
    // the checks below would not hold, so they are skipped; those above do not depend on it.
    struct stat sb {};
    if (::stat("/dev/lp0", &sb) == 0 || ::stat("/dev/usb/lp0", &sb) == 0)
        GTEST_SKIP() << "this machine has a printer device for LPT1";
    PortTarget t = port_target(0);
    EXPECT_EQ(t.place, Place::None);
    EXPECT_NE(t.why.find("ORB_LPT1"), std::string::npos) << t.why;
    EXPECT_EQ(port_status(0), LPT_NOWHERE);
}

// ---------------------------------------------------------------- INTERRUPT

TEST(Interrupt, PrinterServiceReadsThePortStatusIntoAH) {
    // LPT1 leads to a file, which is ready, and LPT3 to a device that does not exist, so the two
    // calls must bring back different bytes.
    TempDir dir;
    ScopedEnv one("ORB_LPT1", "file:" + (dir / "lpt1.prn").string());
    ScopedEnv three("ORB_LPT3", "device:" + (dir / "no-such-device").string());
    // DX holds the port counted from zero, so 2 means LPT3.
    struct Case { uint16_t dx; uint8_t ah; };
    for (const Case c : {Case{0, 0x90}, Case{2, 0x09}}) {
        Registers r;
        // AH = 2 asks for the status. The answer replaces AH alone: for port 0, 0x02AB becomes
        // 0x90AB.
        r.AX = 0x02AB;   // AL is kept
        r.BX = 0x1111;
        r.CX = 0x2222;
        r.DX = c.dx;
        r.SI = 0x3333;
        r.DI = 0x4444;
        r.DS = 0x5555;
        r.ES = 0x6666;
        r.INTNO = 0x17;
        // Only bit 0, the carry, may change: 0x0203 becomes 0x0202. The other bit that is set
        // shows that the flags are not simply zeroed.
        r.FLAGS = 0x0203;   // carry set before: cleared
        INTERRUPT(r);
        EXPECT_EQ(r.AX, (c.ah << 8) | 0xAB) << "port " << c.dx;
        EXPECT_EQ(r.FLAGS, 0x0202) << "port " << c.dx;
        EXPECT_EQ(r.BX, 0x1111);
        EXPECT_EQ(r.CX, 0x2222);
        EXPECT_EQ(r.DX, c.dx);
        EXPECT_EQ(r.SI, 0x3333);
        EXPECT_EQ(r.DI, 0x4444);
        EXPECT_EQ(r.DS, 0x5555);
        EXPECT_EQ(r.ES, 0x6666);
        EXPECT_EQ(r.INTNO, 0x17);
    }
}

TEST(Interrupt, AnythingElseSetsTheCarryAndChangesNothing) {
    // LPT1 gets a usable target, so a refusal below comes from the request itself and not from a
    // port without a printer.
    ScopedEnv one("ORB_LPT1", "file:/dev/null");
    struct Case { const char* what; uint8_t intno; uint16_t ax; uint16_t dx; };
    const Case cases[] = {
        {"another interrupt", 0x10, 0x0200, 0},
        {"print a character", 0x17, 0x0041, 0},
        {"initialise the port", 0x17, 0x0100, 0},
        {"a fifth port", 0x17, 0x0200, 4},
        {"no port", 0x17, 0x0200, 0xFFFF},
    };
    for (const Case& c : cases) {
        Registers r;
        r.AX = c.ax;
        r.BX = 7;
        r.DX = c.dx;
        r.ES = 9;
        r.INTNO = c.intno;
        // The carry starts clear, so 0x0201 afterwards proves that the call set it. AX must come
        // back unchanged, because a caller could otherwise take a leftover AH for a status.
        r.FLAGS = 0x0200;
        INTERRUPT(r);
        EXPECT_EQ(r.AX, c.ax) << c.what;
        EXPECT_EQ(r.BX, 7) << c.what;
        EXPECT_EQ(r.DX, c.dx) << c.what;
        EXPECT_EQ(r.ES, 9) << c.what;
        EXPECT_EQ(r.FLAGS, 0x0201) << c.what;
    }
}

// ---------------------------------------------------------------- a private spooler

class PrinterPortSpooler : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so a machine without the spooler's
    // programs reports the reason and no failure. The helpers return an empty string when all went
    // well, and the text of the error otherwise.
    void SetUp() override {
        if (std::string why = PrivateCups::missing(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_EQ(cups.start(), "");
        ASSERT_EQ(cups.add_raw_queue("office", printer.port()), "");
    }
    // Declared before the spooler and therefore destroyed after it: the queue sends to this
    // printer's port, which has to outlive the spooler.
    TestPrinter printer;
    PrivateCups cups;
};

TEST_F(PrinterPortSpooler, QueueStateIsTheStatusByte) {
    const PortTarget t = parse_port_setting("queue:office");
    EXPECT_EQ(target_status(t), LPT_READY);
    ASSERT_EQ(cups.tool("cupsdisable", {"office"}).status, 0);
    EXPECT_EQ(target_status(t), LPT_IO_ERROR);
    // The queue is enabled again before it is told to reject jobs, so the second error can come
    // from the rejecting alone.
    ASSERT_EQ(cups.tool("cupsenable", {"office"}).status, 0);
    ASSERT_EQ(cups.tool("cupsreject", {"office"}).status, 0);
    EXPECT_EQ(target_status(t), LPT_IO_ERROR);
    EXPECT_EQ(target_status(parse_port_setting("queue:nosuch")), LPT_NOWHERE);
}

TEST_F(PrinterPortSpooler, AnUnsetPortLeadsToTheDefaultQueue) {
    // Without a variable and without a device the port follows the spooler's default queue. The
    // test looks first with no default set and then with one, so the change can come only from
    // lpadmin -d.
    ScopedEnv lpt("ORB_LPT3", std::nullopt);
    struct stat sb {};
    if (::stat("/dev/lp2", &sb) == 0 || ::stat("/dev/usb/lp2", &sb) == 0)
        GTEST_SKIP() << "this machine has a printer device for LPT3";
    EXPECT_EQ(default_print_queue(), "");
    EXPECT_EQ(port_target(2).place, Place::None);
    ASSERT_EQ(cups.tool("lpadmin", {"-d", "office"}).status, 0);
    EXPECT_EQ(default_print_queue(), "office");
    PortTarget t = port_target(2);
    EXPECT_EQ(t.place, Place::Queue);
    EXPECT_EQ(t.where, "office");
    EXPECT_EQ(port_status(2), LPT_READY);
}

TEST_F(PrinterPortSpooler, AJobReachesThePrinterByteForByte) {
    std::string job;
    // 3000 bytes run through all 256 values more than eleven times, among them zero, line feeds
    // and escape, so a conversion or a text-mode cut on the way would show.
    for (int i = 0; i < 3000; ++i) job.push_back(static_cast<char>(i % 256));
    std::string err;
    std::unique_ptr<PortOutput> out = open_port(parse_port_setting("queue:office"), err);
    ASSERT_TRUE(out) << err;
    // Pieces of 255 bytes: eleven full ones make 2805 and the twelfth holds the last 195. The
    // joints fall on a different byte value each time, and the pieces must arrive as one job.
    for (size_t at = 0; at < job.size(); at += 255)
        ASSERT_TRUE(out->write(job.data() + at, std::min<size_t>(255, job.size() - at))) << out->error();
    ASSERT_TRUE(out->finish()) << out->error();
    // Printing goes on in the background after finish(), so the test waits for the job before it
    // looks at the bytes.
    std::vector<std::string> jobs = printer.wait_jobs(1);
    ASSERT_EQ(jobs.size(), 1u) << cups.log();
    EXPECT_EQ(jobs[0], job);
    EXPECT_TRUE(cups.wait_queue_empty("office"));
}

TEST_F(PrinterPortSpooler, AJobTheSpoolerRefusesIsAnError) {
    // Opening succeeds even for a queue that refuses or does not exist. A caller learns of the
    // refusal only later, so it must check finish() and not rely on open_port alone.
    ASSERT_EQ(cups.tool("cupsreject", {"office"}).status, 0);
    for (const char* queue : {"queue:office", "queue:nosuch"}) {
        std::string err;
        std::unique_ptr<PortOutput> out = open_port(parse_port_setting(queue), err);
        ASSERT_TRUE(out) << err;
        out->write("x\r\n", 3);   // lp may already have gone: either this or finish() fails
        EXPECT_FALSE(out->finish()) << queue;
        EXPECT_FALSE(out->error().empty()) << queue;
    }
    // Neither refused job may have got through to the printer, not even in part.
    EXPECT_EQ(printer.jobs(), 0u);
}

}  // namespace
}  // namespace orb::testing
