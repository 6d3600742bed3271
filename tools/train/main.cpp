// Adds what annotated sentences teach to the reading table the
// dictionaries gave (tools/gen_reading_table.py): defaults and context
// rules fitted on one set (--fit), words' readings on both, then a learned
// model per character standing alone from the other (--learn), each read
// by the engine itself.
//   lumetra_train --base BASE --out TABLE [--fit SENT,LB]... [--learn SENT,LB]...
//                 [--folds K --fit-fold F | --learn-fold F] [--report FILE] [--threads N]
//                 [--min-examples N] [--min-gain N] [--min-count N] [--l2 X] [--epochs N] [--prune N]
// --folds K with --fit-fold F leaves out of the fit the sentences whose line
// number is F modulo K, --learn-fold F those of the learning: to measure
// what is read on sentences the table never saw.
#include "reading/readingtable.h"
#include "tools/train/annotated.h"
#include "tools/train/fit.h"
#include "tools/train/learn.h"
#include "tools/train/tablefile.h"

#include <getopt.h>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using namespace lumetra;

namespace {

[[noreturn]] void Usage()
{
    std::cerr << "usage: lumetra_train --base BASE --out TABLE [--fit SENT,LB]... [--learn SENT,LB]...\n"
                 "                     [--folds K --fit-fold F | --learn-fold F] [--report FILE] [--threads N]\n"
                 "                     [--min-examples N] [--min-gain N] [--min-count N] [--l2 X] [--epochs N]\n"
                 "                     [--prune N]\n";
    std::exit(2);
}

std::vector<train::Annotated> Load(const std::vector<std::string>& pairs, long folds, long exclude)
{
    std::vector<train::Annotated> out;
    for (const std::string& pair : pairs) {
        const std::size_t comma = pair.find(',');
        if (comma == std::string::npos)
            Usage();
        for (train::Annotated& a : train::LoadAnnotated(pair.substr(0, comma), pair.substr(comma + 1)))
            if (folds <= 0 || static_cast<long>(a.number % static_cast<std::size_t>(folds)) != exclude)
                out.push_back(std::move(a));
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    std::string base, out, report;
    std::vector<std::string> fit, learn;
    long folds = 0, fitFold = -1, learnFold = -1;
    train::LearnOptions options;
    static const option kOptions[] = {{"base", required_argument, nullptr, 'b'},
                                      {"out", required_argument, nullptr, 'o'},
                                      {"fit", required_argument, nullptr, 'f'},
                                      {"learn", required_argument, nullptr, 'l'},
                                      {"folds", required_argument, nullptr, 'k'},
                                      {"fit-fold", required_argument, nullptr, 'F'},
                                      {"learn-fold", required_argument, nullptr, 'L'},
                                      {"report", required_argument, nullptr, 'r'},
                                      {"threads", required_argument, nullptr, 't'},
                                      {"min-examples", required_argument, nullptr, 'm'},
                                      {"min-gain", required_argument, nullptr, 'g'},
                                      {"min-count", required_argument, nullptr, 'c'},
                                      {"l2", required_argument, nullptr, '2'},
                                      {"epochs", required_argument, nullptr, 'e'},
                                      {"prune", required_argument, nullptr, 'p'},
                                      {nullptr, 0, nullptr, 0}};
    for (int c; (c = getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
        switch (c) {
        case 'b': base = optarg; break;
        case 'o': out = optarg; break;
        case 'f': fit.push_back(optarg); break;
        case 'l': learn.push_back(optarg); break;
        case 'k': folds = std::stol(optarg); break;
        case 'F': fitFold = std::stol(optarg); break;
        case 'L': learnFold = std::stol(optarg); break;
        case 'r': report = optarg; break;
        case 't': options.threads = std::stoul(optarg); break;
        case 'm': options.minExamples = std::stoul(optarg); break;
        case 'g': options.minGain = std::stoi(optarg); break;
        case 'c': options.minCount = std::stoi(optarg); break;
        case '2': options.l2 = std::stod(optarg); break;
        case 'e': options.epochs = std::stoi(optarg); break;
        case 'p': options.prune = std::stoi(optarg); break;
        default: Usage();
        }
    }
    if (base.empty() || out.empty() || optind != argc)
        Usage();
    try {
        const auto dictionaries = reading::ReadingTable::Open(base);
        train::TableFile file(*dictionaries);
        const std::vector<train::Annotated> learning = Load(learn, learnFold >= 0 ? folds : 0, learnFold);
        const train::FitReport fitted =
            train::Fit(dictionaries, Load(fit, fitFold >= 0 ? folds : 0, fitFold), learning, file);
        const auto ruled = reading::ReadingTable::FromBytes(file.Bytes(), base);
        const train::LearnReport learned = train::Learn(ruled, learning, options, file);
        file.Write(out);
        if (!report.empty()) {
            std::ofstream r(report);
            r << "fit: " << fitted.sentences << " sentences; " << fitted.defaults << " defaults, " << fitted.syllables
              << " syllables of words, " << fitted.rules << " rules, " << fitted.traditional
              << " traditional characters as their simplified forms\n";
            train::PrintReport(learned, *ruled, r);
        }
    } catch (const std::exception& e) {
        std::cerr << "lumetra_train: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
