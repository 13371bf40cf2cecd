// Writes a made-up form file of about the bytes asked for to standard output, as saved (codes,
// every byte ASCII), for the tool's throughput benchmark.
//
//   generate_form BYTES [SEED]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FormFileGenerator.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: generate_form BYTES [SEED]\n", stderr);
        return 2;
    }
    const std::size_t bytes = std::strtoull(argv[1], nullptr, 10);
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    corvalen::bench::FormFileGenerator generator(seed);
    const std::u16string coded = generator.Generate(bytes).coded;
    const std::string out(coded.begin(), coded.end());  // every unit is ASCII
    return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() ? 0 : 1;
}
