// SPDX-License-Identifier: Apache-2.0
// Writes the crafted module files into a folder: how the kept cases of the
// ELF and PE fuzz targets were made (small), and the full-size files for a
// look by hand.
//   zemlink_write_crafted_modules FOLDER [small]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/inspector/crafted_modules.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s FOLDER [small]\n", argv[0]);
        return 2;
    }
    const bool small = argc > 2 && strcmp(argv[2], "small") == 0;
    auto files = zem::test::CraftedElfFiles(small);
    for (bool is64 : {false, true})
        for (zem::test::CraftedFile& f : zem::test::CraftedPeFiles(is64, small)) files.push_back(f);
    for (const zem::test::CraftedFile& f : files) {
        std::ofstream out(std::string(argv[1]) + "/" + f.name, std::ios::binary);
        out.write(f.bytes.data(), static_cast<std::streamsize>(f.bytes.size()));
        printf("%s %zu\n", f.name.c_str(), f.bytes.size());
    }
    return 0;
}
