#include "PictureReading.h"

#include <leptonica/allheaders.h>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <memory>
#include <vector>

namespace gridlift {

namespace {

// The weights pixConvertTo8 turns colour into grey with (leptonica's luminance weights).
constexpr l_float32 RedWeight = 0.3f;
constexpr l_float32 GreenWeight = 0.5f;
constexpr l_float32 BlueWeight = 0.2f;

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void leaveOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1);
}

void keepQuiet(j_common_ptr, int) {}

struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};

// Everything the decoder touches lives here, so nothing local changes between the
// jump point and a jump back to it.
struct JpegReading {
    jpeg_decompress_struct info{};
    JpegError error{};
    std::unique_ptr<FILE, FileCloser> file;
    std::vector<unsigned char> row;
    PixPtr grey;
    bool created = false;
};

// Null when the file is not a baseline colour (YCbCr) JPEG or cannot be decoded; the
// general road then reads it (and fails the same way on a damaged file).
PixPtr readColourJpegAsGrey(const std::string &path)
{
    auto r = std::make_unique<JpegReading>();
    r->file.reset(std::fopen(path.c_str(), "rb"));
    if (!r->file)
        return nullptr;
    unsigned char magic[2] = {};
    if (std::fread(magic, 1, 2, r->file.get()) != 2 || magic[0] != 0xFF || magic[1] != 0xD8)
        return nullptr;
    std::rewind(r->file.get());
    r->info.err = jpeg_std_error(&r->error.manager);
    r->error.manager.error_exit = leaveOnError;
    r->error.manager.emit_message = keepQuiet;
    if (setjmp(r->error.jump)) {
        if (r->created)
            jpeg_destroy_decompress(&r->info);
        return nullptr;
    }
    jpeg_create_decompress(&r->info);
    r->created = true;
    jpeg_stdio_src(&r->info, r->file.get());
    jpeg_read_header(&r->info, TRUE);
    if (r->info.num_components != 3 || r->info.jpeg_color_space != JCS_YCbCr) {
        jpeg_destroy_decompress(&r->info);
        return nullptr;
    }
    r->info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&r->info);
    const int w = int(r->info.output_width);
    const int h = int(r->info.output_height);
    r->grey.reset(pixCreateNoInit(w, h, 8));
    if (!r->grey) {
        jpeg_destroy_decompress(&r->info);
        return nullptr;
    }
    l_uint32 *data = pixGetData(r->grey.get());
    const int wpl = pixGetWpl(r->grey.get());
    r->row.resize(size_t(w) * 3);
    while (r->info.output_scanline < r->info.output_height) {
        l_uint32 *line = data + size_t(r->info.output_scanline) * size_t(wpl);
        JSAMPROW samples = r->row.data();
        jpeg_read_scanlines(&r->info, &samples, 1);
        const unsigned char *p = r->row.data();
        for (int x = 0; x < w; ++x, p += 3) {
            // pixConvertRGBToGray's formula, term for term.
            const l_int32 value = l_int32(RedWeight * p[0] + GreenWeight * p[1] + BlueWeight * p[2] + 0.5);
            SET_DATA_BYTE(line, x, value);
        }
    }
    jpeg_finish_decompress(&r->info);
    jpeg_destroy_decompress(&r->info);
    // pixRead records the resolution the file states.
    if (r->info.density_unit == 1)
        pixSetResolution(r->grey.get(), r->info.X_density, r->info.Y_density);
    else if (r->info.density_unit == 2)
        pixSetResolution(r->grey.get(), l_int32(r->info.X_density * 2.54 + 0.5), l_int32(r->info.Y_density * 2.54 + 0.5));
    return std::move(r->grey);
}

} // namespace

PixPtr readGreyPictureGenerally(const std::string &path)
{
    PixPtr pix(pixRead(path.c_str()));
    if (!pix)
        return nullptr;
    if (pixGetSpp(pix.get()) == 4)
        pix.reset(pixAlphaBlendUniform(pix.get(), 0xffffff00));
    return PixPtr(pix ? pixConvertTo8(pix.get(), 0) : nullptr);
}

PixPtr readGreyPicture(const std::string &path)
{
    if (PixPtr grey = readColourJpegAsGrey(path))
        return grey;
    return readGreyPictureGenerally(path);
}

} // namespace gridlift
