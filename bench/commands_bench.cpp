// Cost of whole commands through the stand-in: the poem command on the
// largest table and on blank-line texts of growing size, and a load and a
// save of files of growing size. Bytes per second must stay flat as the
// texts grow: every command is linear in its text.
#include "temp_folder.h"
#include "tolvane.h"
#include "verse.h"

#include <benchmark/benchmark.h>
#include <winstub.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Each iteration puts the text back into the editor and runs the command.
static void RunPoemCommand(benchmark::State &state, const std::string &text) {
    winstub::Reset();
    HWND main = winstub::MakeMainWindow(ID_EDITOR, "");
    HWND edit = GetDlgItem(main, ID_EDITOR);
    for (auto _ : state) {
        winstub::SetText(edit, text);
        DoFileTolvane(main);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

static void BM_PoemCommandLargestTable(benchmark::State &state) {
    std::string text;
    for (int i = 0; i < VERSE_SLOTS; i++)
        text += std::string(VERSE_MAX_BYTES, char('a' + i % 26)) + "\r\n";
    RunPoemCommand(state, text);
}
BENCHMARK(BM_PoemCommandLargestTable)->Unit(benchmark::kMicrosecond);

static void BM_PoemCommandBlankLines(benchmark::State &state) {
    std::string text;
    while (text.size() < size_t(state.range(0)))
        text += "\r\n";
    text += "verse";
    RunPoemCommand(state, text);
}
BENCHMARK(BM_PoemCommandBlankLines)
    ->RangeMultiplier(8)
    ->Range(1 << 10, 64 << 20)
    ->Unit(benchmark::kMicrosecond);

// One load of a file and one save of it under another name, in a folder of
// the system's temporary directory.
static void BM_LoadAndSave(benchmark::State &state) {
    const std::string pattern = MakeTempFolder("bench");
    if (pattern.empty()) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    const std::filesystem::path dir = pattern;
    const std::string source = (dir / "in.txt").string();
    const std::string target = (dir / "out.txt").string();
    std::string bytes(size_t(state.range(0)), 0);
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = char(1 + (i * 7919) % 255);
    std::ofstream(source, std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size()));
    winstub::Reset();
    HWND main = winstub::MakeMainWindow(ID_EDITOR, "");
    HWND edit = GetDlgItem(main, ID_EDITOR);
    for (auto _ : state) {
        if (!LoadFile(edit, source.c_str()) ||
            !SaveFile(edit, target.c_str())) {
            state.SkipWithError("load or save failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 *
                            int64_t(bytes.size()));
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
// Up to the largest file the open command takes.
BENCHMARK(BM_LoadAndSave)
    ->RangeMultiplier(8)
    ->Range(64 << 10, TEXT_MAX_BYTES)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
