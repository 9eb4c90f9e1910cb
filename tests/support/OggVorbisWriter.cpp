/*
 * Synthesises a sine tone and encodes it in memory with libvorbis, wrapping the packets into Ogg
 * pages. Samples flow from the analysis buffer through blocks and packets to pages, and each
 * finished page is appended to the result. The three header packets must come before any audio.
 */
#include "support/OggVorbisWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vorbis/vorbisenc.h>

namespace {

void appendPage(std::string& out, const ogg_page& page)
{
    out.append(reinterpret_cast<const char*>(page.header), std::size_t(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), std::size_t(page.body_len));
}

} // namespace

std::string makeOggVorbis(int channels, int rate, int frames)
{
    vorbis_info info;
    vorbis_info_init(&info);
    // A refused channel count or rate ends here, with the info structure released before the
    // throw.
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.1f) != 0) {
        vorbis_info_clear(&info);
        throw std::runtime_error("vorbis encoder refused the format");
    }

    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);

    std::string out;
    ogg_page page;
    ogg_packet packet;

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Flushing forces out pages that are not yet full, so the audio begins on a page of its own,
    // as the Vorbis mapping of Ogg requires.
    while (ogg_stream_flush(&stream, &page) != 0)
        appendPage(out, page);

    constexpr int kBlock = 1024;
    int written = 0;
    bool ended = false;
    while (!ended) {
        // The last block is shorter, and the pass after it finds nothing left: 2500 frames go in
        // as 1024, 1024 and 452, then a count of 0 signals the end.
        const int count = std::min(kBlock, frames - written);
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, count);
            for (int i = 0; i < count; ++i) {
                // Time counts from the start of the file, not of the block, so the wave runs on
                // without a jump between blocks. Channel 0 sounds at 220 Hz, channel 1 at 330 Hz.
                const double t = double(written + i) / rate;
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = float(0.25 * std::sin(2 * M_PI * (220.0 + 110.0 * c) * t));
            }
            vorbis_analysis_wrote(&dsp, count);
            written += count;
        } else {
            vorbis_analysis_wrote(&dsp, 0); // end of stream
        }

        // The encoder holds samples back until it has enough for a block, so one pass may yield no
        // block or several.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    appendPage(out, page);
                    // Only the page carrying the end-of-stream flag stops the outer loop; running
                    // out of samples does not, as the encoder still has packets to deliver.
                    if (ogg_page_eos(&page))
                        ended = true;
                }
            }
        }
    }

    // Cleared in the reverse order of setup, since the block depends on the encoder state and that
    // state on the info.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
