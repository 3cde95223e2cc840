// Writes the program's four event sounds as WAV files (16-bit mono PCM) into
// the folder named on the command line: short tones drawn here, so that the
// default sound settings are audible on a fresh installation.
//   MakeSounds <folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

struct NOTE
{
    double hertz;
    int ms;
};

struct SOUND
{
    const char *file; // as the language texts name them
    std::vector<NOTE> notes;
};

// Added: one short high note; started: a step up; completed: a rising
// triad; failed: a step down, lower.
const SOUND kSounds[] = {
    {"DownloadAdded.wav", {{1046.5, 90}}},
    {"DownloadStarted.wav", {{659.3, 80}, {987.8, 110}}},
    {"DownloadComplete.wav", {{523.3, 110}, {659.3, 110}, {784.0, 220}}},
    {"DownloadFailed.wav", {{392.0, 160}, {261.6, 260}}},
};

// A sine with short linear fades at both ends, so no note clicks.
void AppendNote(std::vector<int16_t> &samples, const NOTE &note)
{
    const int count = kRate * note.ms / 1000;
    const int fade = kRate * 8 / 1000;
    for (int i = 0; i < count; ++i) {
        double gain = 0.45;
        if (i < fade)
            gain *= double(i) / fade;
        else if (count - i < fade)
            gain *= double(count - i) / fade;
        samples.push_back(
            int16_t(std::lround(32767.0 * gain * std::sin(2.0 * kPi * note.hertz * i / kRate))));
    }
}

void PutLE(std::string &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

std::string WaveFile(const std::vector<int16_t> &samples)
{
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::string out = "RIFF";
    PutLE(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    PutLE(out, 16, 4); // format chunk size
    PutLE(out, 1, 2);  // PCM
    PutLE(out, 1, 2);  // mono
    PutLE(out, kRate, 4);
    PutLE(out, kRate * 2, 4); // bytes a second
    PutLE(out, 2, 2);         // bytes a frame
    PutLE(out, 16, 2);        // bits a sample
    out += "data";
    PutLE(out, dataBytes, 4);
    for (const int16_t sample : samples)
        PutLE(out, uint16_t(sample), 2);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    for (const SOUND &sound : kSounds) {
        std::vector<int16_t> samples;
        for (const NOTE &note : sound.notes)
            AppendNote(samples, note);
        const std::string path = std::string(argv[1]) + "/" + sound.file;
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        const std::string bytes = WaveFile(samples);
        if (!file.write(bytes.data(), std::streamsize(bytes.size())) || !file.flush()) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
    }
    return 0;
}
