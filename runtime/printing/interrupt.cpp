// INTERRUPT: the printer status service of the software-interrupt gateway.
#include "runtime/printing/interrupt.hpp"

#include "runtime/printing/printer_port.hpp"

namespace orb {

namespace {
// Accepts one request, the status of a printer port, and passes it to port_status(); anything else
// is refused through the carry flag.
constexpr uint8_t kPrinterService = 0x17;
constexpr uint8_t kReadStatus = 2;
constexpr uint16_t kPorts = 4;
}  // namespace

void INTERRUPT(Registers& r) {
    const uint8_t function = static_cast<uint8_t>(r.AX >> 8);
    if (r.INTNO != kPrinterService || function != kReadStatus || r.DX >= kPorts) {
        r.FLAGS |= FLAG_CARRY;
        return;
    }
    const uint8_t status = port_status(r.DX);
    // A status of 0x90 with AX = 0x0234 gives 0x9034.
    r.AX = static_cast<uint16_t>((status << 8) | (r.AX & 0x00FF));
    r.FLAGS &= static_cast<uint16_t>(~FLAG_CARRY);
}

}  // namespace orb
