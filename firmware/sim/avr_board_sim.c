/* A simulated Uno for tests and benchmarks: runs the stepper-panel firmware
 * ELF on simavr's ATmega328P, connects its UART to a fresh pseudo-terminal,
 * and reports the eight output lines as they change.
 *
 *   avr_board_sim FIRMWARE.elf [SECONDS]
 *
 * Standard output, one line each (other lines come from simavr itself):
 *   pty /dev/pts/N              the terminal to open, once ready
 *   lines 0xHH at T us          the lines settled at byte HH at simulated time T
 * The simulation stops by itself after SECONDS of wall-clock time (default
 * 120), so a stuck test cannot leave it running; it also ends with its parent.
 *
 * simavr's uart_pty_stop() stops its thread with SIGINT and then joins it, so
 * this program installs no SIGINT handler and never calls it: it simply exits.
 */
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "avr_ioport.h"
#include "sim_avr.h"
#include "sim_elf.h"
#include "sim_time.h"
#include "uart_pty.h"

#define CPU_HZ 16000000UL
/* The firmware writes PORTB and PORTC one cycle apart: report the lines once
 * they have settled, a microsecond after the first change. */
#define SETTLE_CYCLES 16

static avr_t* avr;
static uint8_t port_b, port_c;
static uint8_t reported; /* The lines are low at reset. */
static int settle_pending;

static avr_cycle_count_t report_settled(avr_t* sim, avr_cycle_count_t when, void* param) {
  (void)when;
  (void)param;
  settle_pending = 0;
  const uint8_t lines = (uint8_t)((port_b & 0x0F) | ((port_c & 0x0F) << 4));
  if (lines != reported) {
    reported = lines;
    printf("lines 0x%02X at %llu us\n", lines, (unsigned long long)avr_cycles_to_usec(sim, sim->cycle));
  }
  return 0; /* Once. */
}

static void port_changed(avr_irq_t* irq, uint32_t value, void* param) {
  (void)irq;
  if (param == &port_b)
    port_b = (uint8_t)value;
  else
    port_c = (uint8_t)value;
  if (!settle_pending) {
    settle_pending = 1;
    avr_cycle_timer_register(avr, SETTLE_CYCLES, report_settled, NULL);
  }
}

static void watch_port(char name, uint8_t* state) {
  avr_irq_t* irq = avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ(name), IOPORT_IRQ_PIN_ALL);
  avr_irq_register_notify(irq, port_changed, state);
}

/* The slave side starts in cooked mode with echo: the firmware's boot line
 * would come straight back to it. Raw until the host sets its own mode. */
static int make_raw(const char* path) {
  const int fd = open(path, O_RDWR | O_NOCTTY);
  if (fd < 0) return -1;
  struct termios tio;
  int ok = tcgetattr(fd, &tio) == 0;
  if (ok) {
    cfmakeraw(&tio);
    ok = tcsetattr(fd, TCSANOW, &tio) == 0;
  }
  close(fd); /* simavr keeps its own slave descriptor open: no hang-up. */
  return ok ? 0 : -1;
}

static double wall_seconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: %s FIRMWARE.elf [SECONDS]\n", argv[0]);
    return 2;
  }
  const double limit = argc == 3 ? atof(argv[2]) : 120.0;
  setvbuf(stdout, NULL, _IOLBF, 0);
  prctl(PR_SET_PDEATHSIG, SIGTERM);

  elf_firmware_t firmware = {0};
  if (elf_read_firmware(argv[1], &firmware) != 0) {
    fprintf(stderr, "avr_board_sim: cannot read the firmware %s\n", argv[1]);
    return 2;
  }
  avr = avr_make_mcu_by_name("atmega328p");
  if (!avr) {
    fprintf(stderr, "avr_board_sim: simavr has no atmega328p\n");
    return 2;
  }
  avr_init(avr);
  firmware.frequency = CPU_HZ;
  avr_load_firmware(avr, &firmware);

  watch_port('B', &port_b);
  watch_port('C', &port_c);

  static uart_pty_t pty; /* Large, and its thread keeps a pointer to it. */
  uart_pty_init(avr, &pty);
  uart_pty_connect(&pty, '0');
  if (pty.pty.slavename[0] == '\0' || make_raw(pty.pty.slavename) != 0) {
    fprintf(stderr, "avr_board_sim: no pseudo-terminal for the UART\n");
    return 2;
  }
  printf("pty %s\n", pty.pty.slavename);

  const double end = wall_seconds() + limit;
  for (unsigned long turn = 0;; ++turn) {
    const int state = avr_run(avr);
    if (state == cpu_Done || state == cpu_Crashed) {
      fprintf(stderr, "avr_board_sim: the firmware stopped (state %d)\n", state);
      return 1;
    }
    if (turn % 4096 == 0 && wall_seconds() > end) {
      fprintf(stderr, "avr_board_sim: time limit of %.0f s reached\n", limit);
      return 3;
    }
  }
}
