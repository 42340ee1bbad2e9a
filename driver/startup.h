// Start-up, the fixed effect sequence and the end of the program.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "driver/state.h"

struct EffectEntry {
    const char* name;
    void (*run)(Demo&);
};

constexpr char WINDOWS_MESSAGE[] =
    "Vous utilisez W.....s (vade retro Satanas!), mon fils.\r\n"
    "Dieu pardonne. Mais faut pas pousser. Allez dire quelques Chapelets\r\n"
    "pour alleger votre \x83me.\r\n"
    "\r\n"
    "Ce programme ne fonctionnera qu'avec un \x88tre pur. Quittez Windows!\r\n"
    "$";

constexpr char RESOURCE_TOO_SHORT_MESSAGE[] = " Fichier TOUT.BIN incomplet ou ab\x8Cm\x82...\r\n$";

// The first multiple of 65,536 at or above the block's start.
uint8_t* align_texture_buffer(uint8_t* block);

void refuse_windows(Demo& demo);

// Start-up, the effects of `sequence` in order, the three final releases;
// returns the program's exit code (every end of the program unwinds to here).
int run_demo(Host& host, std::span<const EffectEntry> sequence);
// The same around another show: start-up, `show`, the three final releases.
int run_demo(Host& host, const std::function<void(Demo&)>& show);
