// The software-interrupt gateway of the PC, for the one service the system
// asks for: the printer status (interrupt 17h, function 2).
#pragma once
#include <cstdint>

namespace orb {

// The registers loaded before the interrupt and stored back after it, in
// this order.
struct Registers {
    uint16_t AX = 0, BX = 0, CX = 0, DX = 0, SI = 0, DI = 0, DS = 0, ES = 0;
    uint8_t INTNO = 0;     // the interrupt to issue
    uint16_t FLAGS = 0;    // the flags after it
};

constexpr uint16_t FLAG_CARRY = 0x0001;

// Issues interrupt R.INTNO with the registers of R and stores them back.
// Interrupt 17h with AH = 2 reads the status byte of printer port DX (0 =
// LPT1 .. 3 = LPT4, see runtime/printing/printer_port.hpp) into AH and clears the
// carry flag; AL and the other registers keep their values. Any other
// interrupt, function or port sets the carry flag and changes nothing else.
void INTERRUPT(Registers& r);

}  // namespace orb
