// corvex_smt_files DATA_SET_FOLDER [INPUT_FOLDER]: writes the machine-set file and the
// tool-count limits file of a testbed data set, named after its folder, into the engine's
// input folder (by default the folder that holds the data set), keeping files that exist.
#include "machine_set_files.h"
#include "testbed_readers.h"

#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: corvex_smt_files DATA_SET_FOLDER [INPUT_FOLDER]\n"
                     "writes NAME.mset and NAME.opti, NAME the data set folder's name, into\n"
                     "INPUT_FOLDER (default: the folder that holds the data set); files that\n"
                     "exist are kept\n";
        return 2;
    }
    try {
        using namespace corvex::smt2020;
        const Testbed testbed = readTestbed(argv[1]);
        std::filesystem::path data_set = std::filesystem::path(argv[1]).lexically_normal();
        if (data_set.filename().empty())
            data_set = data_set.parent_path();
        const std::string input = argc == 3 ? argv[2] : data_set.parent_path().string();
        const auto written =
            writeMachineSetFiles(testbed, input.empty() ? "." : input, testbed.name);
        for (const std::string& path : written)
            std::cout << "wrote " << path << '\n';
        if (written.size() < 2)
            std::cout << "kept what exists of " << testbed.name << ".mset and " << testbed.name
                      << ".opti in " << (input.empty() ? "." : input) << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "corvex_smt_files: " << e.what() << '\n';
        return 1;
    }
}
