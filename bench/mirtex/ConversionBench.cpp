// A conversion along a ten-step chain of a 4096-byte image, as the conversion dialog asks for
// it: the chain check with every default file, then each step with its default file.

#include "foundation/scramble/ScrambleText.h"
#include "mirtex/Mirtex.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

// Builds a throwaway folder of conversion files and times a buffer conversion through the ten
// steps it describes. The folder holds a list of eleven knots, a default parameter file for each
// knot, and an ini of copy and bit-field sections for each pair of neighbours. Building it and
// checking the chain stay outside the timed loop. The check comes before the conversion, since it
// alone is given the folder's name.
constexpr int kSteps = 10;
constexpr int kImageSize = 4096;
constexpr int kCopiesPerStep = 250;
constexpr int kBitFieldsPerStep = 150;

// Lowest byte first on any host; the cast to unsigned makes the shift of a negative value plain,
// so -7 gives F9 FF FF FF.
void appendInt(std::string& out, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char((uint32_t(v) >> (8 * i)) & 0xFF);
}

// A newer-layout parameter file of panel type 10.
std::string paramFile(const std::string& version, char fill)
{
    const std::vector<std::string> texts = {"Default", "", version, "", "30", std::string(1024, '\0'), "TRUE"};
    std::string out;
    // The count goes in negated, here -7, then the panel type and the seven lengths. These stay
    // unscrambled; the header text after them does not.
    appendInt(out, -int32_t(texts.size()));
    appendInt(out, 10);
    std::string header = "BENCH1";
    for (const std::string& t : texts) {
        appendInt(out, int32_t(t.size()));
        header += t;
    }
    pravel::ScrambleText(header, true);
    return out + header + std::string(kImageSize, fill);
}

void write(const std::filesystem::path& path, const std::string& contents)
{
    std::ofstream(path, std::ios::binary) << contents;
}

// Owns the folder on disk and deletes it when destroyed, so it has to outlive the check and the
// conversions.
class ChainFolder {
public:
    ChainFolder()
    {
        char name[] = "/tmp/mirtex-bench-XXXXXX";
        folder_ = ::mkdtemp(name);
        std::string ini = "[Knots List]\n";
        for (int k = 0; k <= kSteps; ++k)
            ini += key(k) + "=1\n";
        write(folder_ / "Mirtex.ini", ini + "[Configuration]\nMaxKnownVer=" + key(kSteps) + "\n");
        for (int k = 0; k <= kSteps; ++k)
            write(folder_ / (key(k) + "Def.zqe"), paramFile("S" + key(k), char(k)));
        for (int k = 0; k < kSteps; ++k) {
            std::string step;
            // The address moves 5 bytes a step: section 20 of step 3 pairs offset 260 with address
            // 275, size 5. Wrapping at 4080 leaves room for the longest size, 16. The #c and #b
            // suffixes keep names distinct where offsets meet, as at 169 for copy 13 and bit field
            // 6.
            for (int s = 0; s < kCopiesPerStep; ++s) {
                const int size = 1 + s % 16;
                const int from = (s * 13) % (kImageSize - 16);
                step += "[" + std::to_string(from) + "#c" + std::to_string(s) + "]\nAddress=" +
                        std::to_string((from + 5 * k) % (kImageSize - 16)) + "\nSize=" + std::to_string(size) + "\n";
            }
            for (int s = 0; s < kBitFieldsPerStep; ++s) {
                const int at = (s * 27 + 7) % kImageSize;
                step += "[" + std::to_string(at) + "#b" + std::to_string(s) + "]\nAddress=" + std::to_string(at) +
                        "\nMask=0x30\nMaskOut=0x0C\n";
            }
            write(folder_ / (key(k) + "to" + key(k + 1) + ".ini"), step);
        }
    }
    ~ChainFolder() { std::filesystem::remove_all(folder_); }
    // The library finds the folder below the program's folder.
    std::string Name() const
    {
        return std::filesystem::relative(folder_, std::filesystem::read_symlink("/proc/self/exe").parent_path()).string();
    }
    // Knots 20000, 20100, ... 21000.
    static std::string key(int k)
    {
        char text[8];
        std::snprintf(text, sizeof text, "2%02d00", k);
        return text;
    }

private:
    std::filesystem::path folder_;
};

void BM_TenStepConversion(benchmark::State& state)
{
    const ChainFolder folder;
    // The last knot, 21000; starting from 20000 the chain needs all ten step files.
    char target[10] = "S2.10.00";
    if (_Mirtex_Check("S2.00.00", target, folder.Name().c_str(), nullptr) != 0) {
        state.SkipWithError("the chain check failed");
        return;
    }
    std::vector<unsigned char> image(kImageSize);
    for (int i = 0; i < kImageSize; ++i)
        image[std::size_t(i)] = static_cast<unsigned char>(i * 7);
    for (auto _ : state) {
        unsigned char* result = nullptr;
        int32_t size = 0;
        if (_Mirtex_BufToBuf(image.data(), kImageSize, &result, &size, "S2.00.00", target) != 0) {
            state.SkipWithError("the conversion failed");
            return;
        }
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_TenStepConversion)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
