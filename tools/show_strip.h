// The show at a glance: a small picture of the screen as shown at moments of
// the whole show, one every N seconds, made by one run on the virtual clock
// that draws only the passes whose frames reach one of those moments. The
// contact sheet (--contact-sheet) lays them out in a grid, each labelled with
// its time; the web build hands the same pictures to the page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/virtual/virtual_host.h"

// A picture of the strip: the 4:3 view, small; rows of (r, g, b, 255).
constexpr int STRIP_PICTURE_WIDTH = 160;
constexpr int STRIP_PICTURE_HEIGHT = 120;
constexpr int STRIP_PICTURE_BYTES = STRIP_PICTURE_WIDTH * STRIP_PICTURE_HEIGHT * 4;
constexpr uint32_t MAX_STRIP_EVERY_SECONDS = 3600;

struct ShowStrip {
    uint32_t every_seconds = 1;
    std::vector<uint64_t> retraces;  // each moment's: the first retrace at or after its time, as --start has it
    std::vector<uint8_t> rgba;       // the pictures in order, STRIP_PICTURE_BYTES each
    const uint8_t* picture(size_t i) const { return rgba.data() + i * STRIP_PICTURE_BYTES; }
};

// The first retrace at or after `seconds` into the show.
uint64_t retrace_at_second(uint64_t seconds);

// The screen through the colour table as a strip picture: each picture pixel
// the mean of the screen area it covers (2 columns, 5/3 of a row).
void make_strip_picture(const uint8_t* screen, const uint8_t* dac, uint8_t* rgba);

// A virtual host whose show makes the strip as it runs: a picture at each
// moment before `length` retraces (the whole show's), every `every_seconds`.
// Only the passes whose frames can still be on the screen at the next moment
// are drawn.
class StripHost : public VirtualHost {
public:
    StripHost(const HostOptions& options, uint64_t length, uint32_t every_seconds);
    ~StripHost() override;
    bool frame_unseen() const override;
    // The pictures taken so far (all of them once the show has ended).
    const ShowStrip& strip() const;

private:
    struct Sink;
    StripHost(const HostOptions& options, std::unique_ptr<Sink> sink);
    StripHost(const HostOptions& options, Sink* sink, std::unique_ptr<Sink>&& owned);
    Sink* sink_;
};

// The contact sheet as one RGB picture: the strip's pictures in rows of
// `columns`, each with its time ("1:23") under it in a small built-in font.
struct ContactSheet {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};
ContactSheet make_contact_sheet(const ShowStrip& strip, int columns = 10);
// Writes it as a PNG; false if the file cannot be written.
bool write_contact_sheet(const std::string& path, const ShowStrip& strip);
