/* stepper-panel firmware for the ATmega328P (Arduino Uno and Nano, 16 MHz).
 *
 * Drives the panel's eight output lines from commands on the USB serial link:
 *   data bits 0-3 on PB0-PB3 (Arduino pins 8-11),  horizontal motor coils;
 *   data bits 4-7 on PC0-PC3 (Arduino pins A0-A3), vertical motor coils;
 *   PD0/PD1 are the UART, PB5 (pin 13, the "L" LED) lights while a host is
 *   talking to the board.
 * The protocol is in protocol.h and docs/serial-protocol.md. A link watchdog
 * drops all eight lines when the host has been silent for
 * STEPPER_LINK_TIMEOUT_MS, so a crashed or unplugged host never leaves coils
 * energized.
 */
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <avr/wdt.h>
#include <stdint.h>
#include <util/atomic.h>

#include "protocol.h"

#define BAUD STEPPER_SERIAL_BAUD
#define BAUD_TOL 3 /* percent: 115200 at 16 MHz is 2.1% off with U2X */
#include <util/setbaud.h>

#define LOW_NIBBLE 0x0F
#define LINK_LED (1 << PB5)

/* Bytes from the UART receive interrupt to the main loop. 32 bytes hold
 * several commands; the host waits for each acknowledgement anyway. */
#define RX_SIZE 32
static volatile uint8_t rx_buffer[RX_SIZE];
static volatile uint8_t rx_head; /* written by the interrupt */
static volatile uint8_t rx_tail; /* written by the main loop */
static volatile uint8_t rx_overrun;

/* Milliseconds since the last valid command; the 1 kHz timer counts it. */
static volatile uint16_t silent_ms;
/* Set when the watchdog dropped energized lines; reported by the next write. */
static volatile uint8_t link_lost;

/* A bootloader may leave the hardware watchdog running after a reset: stop it
 * before anything else, or it would reset the board every few milliseconds. */
void early_watchdog_off(void) __attribute__((naked, used, section(".init3")));
void early_watchdog_off(void) {
  MCUSR = 0;
  wdt_disable();
}

/* Sets the eight lines. Both ports change within two cycles, with interrupts
 * off so that the watchdog cannot interleave. PB4-PB7 and PC4-PC7 keep their
 * state (PB5 is the link LED). */
static void set_lines(uint8_t value) {
  PORTB = (uint8_t)((PORTB & (uint8_t)~LOW_NIBBLE) | (value & LOW_NIBBLE));
  PORTC = (uint8_t)((PORTC & (uint8_t)~LOW_NIBBLE) | (value >> 4));
}

/* The lines as the pins read them, so that a shorted output shows up in the
 * acknowledgement. The input synchronizer needs one cycle after a write. */
static uint8_t read_lines(void) {
  __asm__ __volatile__("nop");
  return (uint8_t)((PINB & LOW_NIBBLE) | ((PINC & LOW_NIBBLE) << 4));
}

ISR(USART_RX_vect) {
  const uint8_t status = UCSR0A;
  const uint8_t byte = UDR0;
  const uint8_t next = (uint8_t)((rx_head + 1) % RX_SIZE);
  /* A framing error (noise, a floating RX line) or a full buffer spoils the
   * line being received: the main loop then ignores it. */
  if ((status & (1 << FE0)) || next == rx_tail) {
    rx_overrun = 1;
    return;
  }
  rx_buffer[rx_head] = byte;
  rx_head = next;
}

/* 1 kHz: the link watchdog. */
ISR(TIMER0_COMPA_vect) {
  if (silent_ms < STEPPER_LINK_TIMEOUT_MS) {
    ++silent_ms;
    return;
  }
  if (read_lines() != 0) link_lost = 1;
  set_lines(0);
  PORTB &= (uint8_t)~LINK_LED;
}

static void uart_init(void) {
  UBRR0H = UBRRH_VALUE;
  UBRR0L = UBRRL_VALUE;
#if USE_2X
  UCSR0A = (1 << U2X0);
#else
  UCSR0A = 0;
#endif
  UCSR0C = (1 << UCSZ01) | (1 << UCSZ00); /* 8N1 */
  UCSR0B = (1 << RXEN0) | (1 << TXEN0) | (1 << RXCIE0);
}

static void send_byte(uint8_t byte) {
  while (!(UCSR0A & (1 << UDRE0))) {
  }
  UDR0 = byte;
}

static void send_text(const char* text) {
  while (*text) send_byte((uint8_t)*text++);
}

static void send_hex(uint8_t value) {
  static const char digits[] = "0123456789ABCDEF";
  send_byte((uint8_t)digits[value >> 4]);
  send_byte((uint8_t)digits[value & LOW_NIBBLE]);
}

static void send_identification(void) {
  send_text(STEPPER_IDENTIFICATION_PREFIX STEPPER_FIRMWARE_VERSION " protocol ");
  /* The version is small: two digits at most. */
  if (STEPPER_PROTOCOL_VERSION >= 10) send_byte((uint8_t)('0' + STEPPER_PROTOCOL_VERSION / 10));
  send_byte((uint8_t)('0' + STEPPER_PROTOCOL_VERSION % 10));
  send_byte('\n');
}

/* Value of a hex digit, or -1. */
static int8_t hex_digit(uint8_t c) {
  if (c >= '0' && c <= '9') return (int8_t)(c - '0');
  if (c >= 'A' && c <= 'F') return (int8_t)(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return (int8_t)(c - 'a' + 10);
  return -1;
}

/* A valid command resets the watchdog and lights the link LED. */
static void heard_from_host(void) {
  ATOMIC_BLOCK(ATOMIC_RESTORESTATE) {
    silent_ms = 0;
    PORTB |= LINK_LED;
  }
}

/* Runs one complete line. Lines it does not understand get no answer at all,
 * so that an echoing terminal cannot start an endless exchange of replies;
 * the host notices the missing acknowledgement. */
static void run_line(const uint8_t* line, uint8_t length) {
  if (length == 1 && line[0] == STEPPER_CMD_IDENTIFY) {
    heard_from_host();
    link_lost = 0; /* A new session starts clean. */
    send_identification();
  } else if (length == 1 && line[0] == STEPPER_CMD_KEEP_ALIVE) {
    heard_from_host();
  } else if (length == 3 && line[0] == STEPPER_CMD_WRITE) {
    const int8_t high = hex_digit(line[1]);
    const int8_t low = hex_digit(line[2]);
    if (high < 0 || low < 0) return;
    uint8_t lost;
    uint8_t now;
    ATOMIC_BLOCK(ATOMIC_RESTORESTATE) {
      set_lines((uint8_t)((high << 4) | low));
      now = read_lines();
      silent_ms = 0;
      PORTB |= LINK_LED;
      lost = link_lost;
      link_lost = 0;
    }
    send_byte(lost ? STEPPER_REPLY_ACK_AFTER_LINK_LOSS : STEPPER_REPLY_ACK);
    send_hex(now);
    send_byte('\n');
  }
}

int main(void) {
  /* Lines low first, then outputs: no glitch on the coils at boot. */
  PORTB &= (uint8_t) ~(LOW_NIBBLE | LINK_LED);
  PORTC &= (uint8_t)~LOW_NIBBLE;
  DDRB |= LOW_NIBBLE | LINK_LED;
  DDRC |= LOW_NIBBLE;

  /* Timer 0, CTC, 16 MHz / 64 / 250 = 1 kHz. */
  TCCR0A = (1 << WGM01);
  TCCR0B = (1 << CS01) | (1 << CS00);
  OCR0A = 249;
  TIMSK0 = (1 << OCIE0A);

  uart_init();
  sei();
  send_identification(); /* For a person watching a terminal. */

  uint8_t line[STEPPER_MAX_LINE];
  uint8_t length = 0;
  uint8_t spoiled = 0; /* The current line overflowed or lost bytes. */
  set_sleep_mode(SLEEP_MODE_IDLE);
  for (;;) {
    /* Sleep until an interrupt when there is nothing to read; the check and
     * the sleep are atomic (sei takes effect after the next instruction). */
    cli();
    if (rx_tail == rx_head) {
      sleep_enable();
      sei();
      sleep_cpu();
      sleep_disable();
      continue;
    }
    sei();

    const uint8_t byte = rx_buffer[rx_tail];
    rx_tail = (uint8_t)((rx_tail + 1) % RX_SIZE);
    if (rx_overrun) {
      rx_overrun = 0;
      spoiled = 1;
    }
    if (byte == '\r') continue;
    if (byte != '\n') {
      if (length < sizeof line)
        line[length++] = byte;
      else
        spoiled = 1;
      continue;
    }
    if (!spoiled) run_line(line, length);
    length = 0;
    spoiled = 0;
  }
}
