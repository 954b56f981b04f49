// Synthesizes the panel's six sound cues (our own sounds: tones, envelopes, a
// chime and an engine-like rumble) as 16-bit mono WAV files:
//   make_sounds OUTPUT_DIR
// Each file ends in 300 ms of silence: Qt 6.4's sound effects cut the last
// 40-135 ms of a sound, so the padding makes sure the whole cue is heard.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kPadding = 0.300;

using Samples = std::vector<double>;

Samples render(double seconds, const std::function<double(double)>& wave) {
  Samples out(static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = wave(double(i) / kRate);
  return out;
}

double decay(double t, double rate) { return std::exp(-t * rate); }
// A short linear fade-in, against clicks.
double attack(double t, double seconds = 0.005) { return t < seconds ? t / seconds : 1.0; }

// A struck tone with inharmonic partials, as a small bell.
double bellTone(double t, double f, double rate) {
  if (t < 0) return 0;
  const double partials[][3] = {{1.0, 1.0, 1.0}, {2.76, 0.45, 1.6}, {5.40, 0.25, 2.4}, {8.93, 0.12, 3.5}};
  double v = 0;
  for (const auto& p : partials) v += p[1] * std::sin(2 * kPi * f * p[0] * t) * decay(t, rate * p[2]);
  return 0.55 * attack(t, 0.002) * v;
}

Samples arrow() {  // A quick rising whoosh-click.
  return render(0.22, [](double t) {
    const double f = 500 + 2200 * t / 0.22;
    return 0.6 * attack(t) * decay(t, 14) * std::sin(2 * kPi * f * t);
  });
}

Samples bell() {
  return render(0.9, [](double t) { return bellTone(t, 880, 4.5); });
}

Samples complete() {  // Three notes rising: a finished move.
  const double notes[] = {523.25, 659.25, 783.99};
  return render(0.75, [&](double t) {
    double v = 0;
    for (int i = 0; i < 3; ++i) {
      const double start = i * 0.12, u = t - start;
      if (u >= 0) v += 0.4 * attack(u) * decay(u, 7) * std::sin(2 * kPi * notes[i] * u);
    }
    return v;
  });
}

Samples notify() {  // Ding-dong.
  return render(0.55, [](double t) { return 0.8 * (bellTone(t, 1318.5, 9) + bellTone(t - 0.16, 987.8, 8)); });
}

Samples chimes() {  // Four chime notes falling, each ringing on.
  const double notes[] = {1568.0, 1318.5, 1174.7, 784.0};
  return render(1.6, [&](double t) {
    double v = 0;
    for (int i = 0; i < 4; ++i) v += 0.55 * bellTone(t - i * 0.22, notes[i], 3.2);
    return v;
  });
}

Samples engineStarting() {  // A starter's whirr, then a rumble gathering speed.
  std::uint32_t seed = 12345;
  double smoothedNoise = 0;
  double phase = 0;
  return render(2.0, [&](double t) {
    seed = seed * 1664525u + 1013904223u;
    const double white = (seed >> 8) / double(1 << 24) * 2 - 1;
    smoothedNoise += 0.08 * (white - smoothedNoise);
    const double rpm = t < 0.6 ? 8 + 6 * t : 12 + 40 * (t - 0.6) / 1.4;  // Firing rate in Hz.
    phase += 2 * kPi * rpm / kRate;
    const double pulse = std::pow(0.5 + 0.5 * std::sin(phase), 6);
    double hum = 0;
    for (int h = 1; h <= 6; ++h) hum += std::sin(h * phase * 4) / h;
    const double body = 0.45 * pulse * (0.6 + 0.4 * hum) + 0.35 * smoothedNoise * (0.4 + pulse);
    const double fadeOut = t > 1.8 ? (2.0 - t) / 0.2 : 1.0;
    return std::tanh(1.6 * body) * attack(t, 0.05) * fadeOut;
  });
}

void put16(std::ofstream& out, std::uint16_t v) { out.put(char(v & 0xFF)).put(char(v >> 8)); }
void put32(std::ofstream& out, std::uint32_t v) {
  put16(out, std::uint16_t(v & 0xFFFF));
  put16(out, std::uint16_t(v >> 16));
}

bool writeWav(const std::string& path, Samples samples) {
  samples.resize(samples.size() + static_cast<std::size_t>(kPadding * kRate), 0.0);
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
  out.write("RIFF", 4);
  put32(out, 36 + dataBytes);
  out.write("WAVEfmt ", 8);
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 1);  // mono
  put32(out, kRate);
  put32(out, kRate * 2);
  put16(out, 2);
  put16(out, 16);
  out.write("data", 4);
  put32(out, dataBytes);
  for (double s : samples) {
    const double clipped = s > 1 ? 1 : (s < -1 ? -1 : s);
    put16(out, std::uint16_t(std::int16_t(std::lround(clipped * 30000))));
  }
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sounds OUTPUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::pair<const char*, Samples> sounds[] = {
      {"arrow_x.wav", arrow()}, {"bell.wav", bell()},     {"complete.wav", complete()},
      {"notify.wav", notify()}, {"CHIMES.WAV", chimes()}, {"engine starting.wav", engineStarting()},
  };
  for (const auto& [name, samples] : sounds) {
    if (!writeWav(dir + "/" + name, samples)) {
      std::fprintf(stderr, "make_sounds: cannot write %s/%s\n", dir.c_str(), name);
      return 1;
    }
  }
  return 0;
}
