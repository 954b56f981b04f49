/* The serial link between stepper-panel and its microcontroller firmware:
 * the facts both ends must agree on, in one header that the firmware (C,
 * avr-gcc) and the host backend (C++) both include. docs/serial-protocol.md
 * explains the protocol; change the version when a change breaks either end.
 */
#ifndef STEPPER_FIRMWARE_PROTOCOL_H
#define STEPPER_FIRMWARE_PROTOCOL_H

/* Raised whenever a change needs both ends updated. */
#define STEPPER_PROTOCOL_VERSION 1
/* The firmware's own version, reported in the identification line. */
#define STEPPER_FIRMWARE_VERSION "1.0"

/* 8 data bits, no parity, 1 stop bit. 115200 baud is 2.1% off on a 16 MHz
 * ATmega328P with double speed (UBRR 16), well within a UART's tolerance,
 * and the rate the Arduino tools use on these boards. */
#define STEPPER_SERIAL_BAUD 115200UL

/* Host to device, one command per line ending in '\n' ('\r' is ignored):
 *   "?"    identify: the device answers the identification line and
 *          starts a new session (clears the link-loss flag);
 *   "Wxx"  set the eight lines to the hex byte xx, then acknowledge;
 *   "K"    keep-alive: no answer, only resets the link watchdog. */
#define STEPPER_CMD_IDENTIFY '?'
#define STEPPER_CMD_WRITE 'W'
#define STEPPER_CMD_KEEP_ALIVE 'K'

/* Device to host:
 *   "stepper-panel firmware 1.0 protocol 1"   identification (also sent
 *                                             once at boot);
 *   "Axx"  the lines now read xx (read back from the pins);
 *   "Lxx"  the same, but the link watchdog had dropped the lines since the
 *          previous write: the motors may have lost steps. */
#define STEPPER_IDENTIFICATION_PREFIX "stepper-panel firmware "
#define STEPPER_REPLY_ACK 'A'
#define STEPPER_REPLY_ACK_AFTER_LINK_LOSS 'L'

/* The firmware drops all eight lines when it has received no valid command
 * (of any kind) for this long. The host sends keep-alives much more often. */
#define STEPPER_LINK_TIMEOUT_MS 1000

/* Longest line either end needs to accept, without its '\n'. */
#define STEPPER_MAX_LINE 64

#endif
