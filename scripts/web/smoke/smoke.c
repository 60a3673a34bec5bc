/* Links every library of the web prefix and uses each for real, under node: one OK line per
 * library, a FAIL line and exit code 1 at the first fault. run.sh builds it with the files it
 * reads embedded in MEMFS: /clip.mp4 (H.264 + AAC), /picture.jpg and /font.ttf. */
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <kiss_fftr.h>
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
#include <png.h>
#include <sqlite3.h>
#include <zip.h>
#include <zlib.h>

/* Exercises the web libraries one after another, each check doing a small piece of real work whose
   result is known beforehand. A check reports through ok, or ends the process through fail, so a
   later check runs only if the earlier ones passed, and code after a fail call may rely on the
   handle just tested. The checks share no state except one surface: check_ttf renders a glyph,
   check_images sends it through PNG and back, and main frees it. */
_Noreturn static void fail(const char *lib, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    printf("FAIL %s: ", lib);
    vprintf(fmt, ap);
    printf("\n");
    va_end(ap);
    exit(1);
}

/* The name column is 13 wide, the length of "libswresample", so the details line up. */
static void ok(const char *lib, const char *detail) { printf("OK   %-13s %s\n", lib, detail); }

/* The text is 47 characters; sizeof adds its terminating NUL, so 48 bytes make the round trip. */
static void check_zlib(void) {
    const char text[] = "sound cards sound cards sound cards sound cards";
    Bytef packed[128], back[128];
    /* Both lengths go in as the buffer's capacity and come back as the bytes written. 128 is above
       zlib's worst case for 48 bytes of input. */
    uLongf packed_len = sizeof packed, back_len = sizeof back;
    if (compress2(packed, &packed_len, (const Bytef *)text, sizeof text, 9) != Z_OK) fail("zlib", "compress2");
    /* The length is compared before the contents, so memcmp looks only at bytes that uncompress
       really wrote. */
    if (uncompress(back, &back_len, packed, packed_len) != Z_OK || back_len != sizeof text ||
        memcmp(back, text, sizeof text) != 0)
        fail("zlib", "round trip differs");
    char d[64];
    snprintf(d, sizeof d, "%s, %lu -> %lu bytes", zlibVersion(), (unsigned long)sizeof text,
             (unsigned long)packed_len);
    ok("zlib", d);
}

/* Writes a row through one connection, closes it, and reads through a second, read-only one, so
   the value has to come from the file and not from the first connection's cache. */
static void check_sqlite(void) {
    sqlite3 *db;
    const char *path = "/tmp/smoke.db";
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, NULL) != SQLITE_OK)
        fail("sqlite3", "open: %s", sqlite3_errmsg(db));
    /* The app asks for WAL; the web build has none, and says so. */
    char journal[16] = "?";
    sqlite3_stmt *st;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &st, NULL) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        snprintf(journal, sizeof journal, "%s", (const char *)sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    if (strcmp(journal, "wal") == 0) fail("sqlite3", "WAL is on, and a WAL database never opens again here");
    char *err = NULL;
    /* A plain CREATE TABLE fails when the table exists, so this relies on /tmp starting empty, as
       MEMFS does in each new process. */
    if (sqlite3_exec(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY, value TEXT);"
                         "INSERT INTO prefs VALUES('volume', '7');", NULL, NULL, &err) != SQLITE_OK)
        fail("sqlite3", "write: %s", err);
    sqlite3_close_v2(db);

    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK) fail("sqlite3", "reopen");
    if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'volume'", -1, &st, NULL) != SQLITE_OK ||
        sqlite3_step(st) != SQLITE_ROW || strcmp((const char *)sqlite3_column_text(st, 0), "7") != 0)
        fail("sqlite3", "read back: %s", sqlite3_errmsg(db));
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    char d[64];
    snprintf(d, sizeof d, "%s, row read back from MEMFS, journal_mode=%s", sqlite3_libversion(), journal);
    ok("sqlite3", d);
}

/* Adds one deflated entry, closes the archive, then opens it again read-only and compares the
   bytes. */
static void check_libzip(void) {
    static const char text[] = "a card's page, a card's page, a card's page";
    const char *path = "/tmp/smoke.zip";
    int e = 0;
    zip_t *z = zip_open(path, ZIP_CREATE | ZIP_TRUNCATE, &e);
    if (!z) fail("libzip", "create: error %d", e);
    /* The last argument, 0, leaves the buffer with the caller: libzip reads `text` only at
       zip_close, so it must stay valid until then, which its static storage ensures. */
    zip_source_t *src = zip_source_buffer(z, text, sizeof text, 0);
    zip_int64_t idx = zip_file_add(z, "deck/card.txt", src, ZIP_FL_ENC_UTF_8);
    if (idx < 0 || zip_set_file_compression(z, (zip_uint64_t)idx, ZIP_CM_DEFLATE, 9) < 0)
        fail("libzip", "add: %s", zip_strerror(z));
    /* Compression and writing happen here, so a fault in the deflate code shows up as a failed
       close rather than a failed add. */
    if (zip_close(z) < 0) fail("libzip", "close: %s", zip_strerror(z));

    z = zip_open(path, ZIP_RDONLY, &e);
    if (!z) fail("libzip", "reopen: error %d", e);
    zip_stat_t zs;
    /* Reading the entry back would succeed for a stored entry too; only the method proves that
       deflate was used. */
    if (zip_stat(z, "deck/card.txt", 0, &zs) < 0 || zs.comp_method != ZIP_CM_DEFLATE)
        fail("libzip", "entry not deflated");
    zip_file_t *f = zip_fopen(z, "deck/card.txt", 0);
    char back[sizeof text];
    if (!f || zip_fread(f, back, sizeof back) != (zip_int64_t)sizeof text || memcmp(back, text, sizeof text))
        fail("libzip", "read back differs");
    zip_fclose(f);
    /* Nothing was changed, so the archive is dropped without writing. */
    zip_discard(z);
    char d[64];
    snprintf(d, sizeof d, "%s, deflated entry read back", zip_libzip_version());
    ok("libzip", d);
}

/* The sine makes exactly 12 cycles in 256 samples, so its energy falls into bin 12 alone instead
   of spreading over the neighbours. */
static void check_kissfft(void) {
    enum { N = 256, BIN = 12 };
    kiss_fft_scalar in[N];
    /* Real input needs only bins 0 to N/2, here 129; the others would be their complex conjugates. */
    kiss_fft_cpx out[N / 2 + 1];
    for (int i = 0; i < N; ++i) in[i] = (kiss_fft_scalar)sin(2.0 * M_PI * BIN * i / N);
    kiss_fftr_cfg cfg = kiss_fftr_alloc(N, 0, NULL, NULL);
    if (!cfg) fail("kissfft", "alloc");
    kiss_fftr(cfg, in, out);
    kiss_fftr_free(cfg);
    int peak = 0;
    float best = 0;
    for (int k = 0; k <= N / 2; ++k) {
        /* Squared magnitudes are enough to find the largest bin; the root is taken once, below. */
        float m = out[k].r * out[k].r + out[k].i * out[k].i;
        if (m > best) best = m, peak = k;
    }
    /* The forward transform is not scaled, so a sine of amplitude 1 gives N/2 = 128 at its bin;
       anything from 127 to 129 passes. */
    if (peak != BIN || fabsf(sqrtf(best) - N / 2.0f) > 1.0f) fail("kissfft", "peak at bin %d", peak);
    ok("kissfft", "real transform of a sine peaks at its bin");
}

/* Decodes the first frames of both streams; scales video to RGBA, resamples audio to 48 kHz s16. */
static void check_ffmpeg(void) {
    AVFormatContext *fmt = NULL;
    int rc = avformat_open_input(&fmt, "/clip.mp4", NULL, NULL);
    if (rc < 0) fail("libavformat", "open: %s", av_err2str(rc));
    if ((rc = avformat_find_stream_info(fmt, NULL)) < 0) fail("libavformat", "stream info: %s", av_err2str(rc));
    /* A missing stream gives a negative error code, which is why both indices are tested before
       they are used. */
    int vi = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, NULL, 0);
    int ai = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, NULL, 0);
    if (vi < 0 || ai < 0) fail("libavformat", "streams: video %d audio %d", vi, ai);
    char d[128];
    snprintf(d, sizeof d, "%s, %s: %d streams", av_version_info(), fmt->iformat->name, (int)fmt->nb_streams);
    ok("libavformat", d);

    AVCodecContext *dec[2] = {NULL, NULL};
    /* From here on slot 0 is video and slot 1 is audio, in `dec` as in `s`. */
    int index[2] = {vi, ai};
    for (int s = 0; s < 2; ++s) {
        AVCodecParameters *par = fmt->streams[index[s]]->codecpar;
        const AVCodec *codec = avcodec_find_decoder(par->codec_id);
        if (!codec) fail("libavcodec", "no decoder for %s", avcodec_get_name(par->codec_id));
        dec[s] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(dec[s], par);
        /* Must be set before avcodec_open2, which is where the worker threads are created. */
        if (s == 0) dec[s]->thread_count = 2; /* frame threads: the decoder's own pthreads */
        if ((rc = avcodec_open2(dec[s], codec, NULL)) < 0) fail("libavcodec", "open: %s", av_err2str(rc));
    }

    enum { W = 160, H = 120, OUT_RATE = 48000 };
    /* The decoder's size and pixel format are known before any frame is decoded, because
       avformat_find_stream_info filled in the stream's parameters. */
    struct SwsContext *sws = sws_getContext(dec[0]->width, dec[0]->height, dec[0]->pix_fmt, W, H, AV_PIX_FMT_RGBA,
                                            SWS_BILINEAR, NULL, NULL, NULL);
    if (!sws) fail("libswscale", "no context for %s", av_get_pix_fmt_name(dec[0]->pix_fmt));
    SwrContext *swr = NULL;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, OUT_RATE, &dec[1]->ch_layout, dec[1]->sample_fmt,
                            dec[1]->sample_rate, 0, NULL) < 0 || swr_init(swr) < 0)
        fail("libswresample", "init");

    uint8_t *rgba[4];
    int rgba_stride[4];
    /* One allocation holds the picture and rgba[0] owns it. A row is 160 * 4 = 640 bytes, already
       a multiple of the alignment of 16. */
    av_image_alloc(rgba, rgba_stride, W, H, AV_PIX_FMT_RGBA, 16);
    /* Room for 8192 samples in each of two interleaved channels, the same 8192 that swr_convert is
       given as its limit. */
    int16_t pcm[2 * 8192];
    int video_frames = 0, audio_frames = 0, resampled = 0, loud = 0, colours = 0;
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    /* Runs until both streams gave five frames or the file ends. The decoders are not flushed, and
       with two threads video frames come out late, so the clip must hold more than five. */
    while ((video_frames < 5 || audio_frames < 5) && av_read_frame(fmt, pkt) >= 0) {
        /* Packets of other streams get -1: they are not decoded, but still released below. */
        int s = pkt->stream_index == vi ? 0 : pkt->stream_index == ai ? 1 : -1;
        if (s >= 0 && (rc = avcodec_send_packet(dec[s], pkt)) < 0) fail("libavcodec", "send: %s", av_err2str(rc));
        av_packet_unref(pkt);
        /* Every ready frame is taken before the next packet is sent, so the decoder has no reason
           to refuse that packet for being full. A decoding error also ends this loop and shows
           later as too few frames. */
        while (s >= 0 && avcodec_receive_frame(dec[s], frame) == 0) {
            if (s == 0) {
                if (sws_scale(sws, (const uint8_t *const *)frame->data, frame->linesize, 0, frame->height, rgba,
                              rgba_stride) != H)
                    fail("libswscale", "scale");
                /* testsrc is colour bars: count distinct reds across the top row */
                uint8_t seen[256] = {0};
                /* Starts again for each frame, so the final figure describes the last picture
                   decoded. */
                colours = 0;
                /* The post-increment makes each red value count only the first time it is seen. A
                   pixel is four bytes, so 4 * x is its red byte. */
                for (int x = 0; x < W; ++x) colours += !seen[rgba[0][4 * x]]++;
                ++video_frames;
            } else {
                /* The result counts samples per channel, hence the 2 * n values looked at below. */
                int n = swr_convert(swr, (uint8_t *[]){(uint8_t *)pcm}, 8192, (const uint8_t **)frame->extended_data,
                                    frame->nb_samples);
                if (n < 0) fail("libswresample", "convert");
                /* One sample beyond 1000, of a possible 32767, marks the sound as not silent, and
                   the mark stays for the rest of the run. */
                for (int i = 0; i < 2 * n; ++i) loud |= abs(pcm[i]) > 1000;
                resampled += n;
                ++audio_frames;
            }
            av_frame_unref(frame);
        }
    }
    if (video_frames < 5 || audio_frames < 5)
        fail("libavcodec", "decoded %d video and %d audio frames", video_frames, audio_frames);
    snprintf(d, sizeof d, "%d %s frames (%dx%d %s, 2 threads), %d %s frames", video_frames, dec[0]->codec->name,
             dec[0]->width, dec[0]->height, av_get_pix_fmt_name(dec[0]->pix_fmt), audio_frames, dec[1]->codec->name);
    ok("libavcodec", d);
    /* A single-coloured picture would give one red; colour bars give several. */
    if (colours < 4) fail("libswscale", "picture looks flat (%d reds)", colours);
    snprintf(d, sizeof d, "to %dx%d RGBA, %d reds across the top row", W, H, colours);
    ok("libswscale", d);
    if (resampled <= 0 || !loud) fail("libswresample", "no sound came out");
    snprintf(d, sizeof d, "%d Hz %s to %d Hz s16 stereo, %d samples", dec[1]->sample_rate,
             av_get_sample_fmt_name(dec[1]->sample_fmt), OUT_RATE, resampled);
    ok("libswresample", d);
    /* The version is packed as major, minor and micro: 0x030201 prints as 3.2.1. */
    unsigned u = avutil_version();
    snprintf(d, sizeof d, "%u.%u.%u, image buffers, channel layouts, errors", u >> 16, (u >> 8) & 255, u & 255);
    ok("libavutil", d);

    av_freep(&rgba[0]);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    swr_free(&swr);
    sws_freeContext(sws);
    avcodec_free_context(&dec[0]);
    avcodec_free_context(&dec[1]);
    avformat_close_input(&fmt);
}

/* Leaves two traces: the return value arrives through SDL_WaitThread, and the counter shows that
   the thread wrote to memory shared with its creator. */
static int count_thread(void *arg) {
    SDL_AtomicAdd((SDL_atomic_t *)arg, 1);
    return 7;
}

static void check_sdl(void) {
    /* The timer subsystem needs no display, which node does not have. SDL stays initialised until
       main calls SDL_Quit. */
    if (SDL_Init(SDL_INIT_TIMER) != 0) fail("SDL2", "init: %s", SDL_GetError());
    SDL_atomic_t counter = {0};
    SDL_Thread *t = SDL_CreateThread(count_thread, "smoke", &counter);
    int status = 0;
    if (!t) fail("SDL2", "thread: %s", SDL_GetError());
    /* The join comes before the counter is read, and keeps this stack variable alive for as long
       as the thread uses it. */
    SDL_WaitThread(t, &status);
    if (status != 7 || SDL_AtomicGet(&counter) != 1) fail("SDL2", "thread result %d", status);
    SDL_version v;
    SDL_GetVersion(&v);
    char d[64];
    snprintf(d, sizeof d, "%d.%d.%d, a thread ran and joined", v.major, v.minor, v.patch);
    ok("SDL2", d);
}

/* Counts the pixels whose alpha is 129 or more. It works on a converted copy: RGBA32 puts alpha in
   the fourth byte on any byte order, and rows are found by pitch because they may be padded. */
static int alpha_pixels(SDL_Surface *s) {
    SDL_Surface *c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    int n = 0;
    for (int y = 0; y < c->h; ++y)
        for (int x = 0; x < c->w; ++x) n += ((Uint8 *)c->pixels)[y * c->pitch + 4 * x + 3] > 128;
    SDL_FreeSurface(c);
    return n;
}

static void check_freetype(void) {
    FT_Library lib = NULL;
    FT_Face face = NULL;
    /* FreeType returns 0 for success, so any non-zero result is a failure; the face is opened only
       if the library started. */
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, "/font.ttf", 0, &face)) fail("freetype", "open /font.ttf");
    /* A width of 0 means the same as the height, 48 pixels. */
    FT_Set_Pixel_Sizes(face, 0, 48);
    if (FT_Load_Char(face, 'S', FT_LOAD_RENDER) || face->glyph->bitmap.width == 0) fail("freetype", "render");
    FT_Int major, minor, patch;
    FT_Library_Version(lib, &major, &minor, &patch);
    char d[96];
    /* The bitmap and the family name belong to the face, so the text is formed before the face is
       released. */
    snprintf(d, sizeof d, "%d.%d.%d, %s: 'S' is %ux%u", major, minor, patch, face->family_name,
             face->glyph->bitmap.width, face->glyph->bitmap.rows);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    ok("freetype", d);
}

/* Returns the rendered surface, which the caller must free. It owns its pixels and so stays usable
   after the font is closed and TTF_Quit has run. */
static SDL_Surface *check_ttf(void) {
    if (TTF_Init() != 0) fail("SDL2_ttf", "init: %s", TTF_GetError());
    TTF_Font *font = TTF_OpenFont("/font.ttf", 64);
    if (!font) fail("SDL2_ttf", "open: %s", TTF_GetError());
    Uint32 ch = TTF_GlyphIsProvided32(font, 0xAC00) ? 0xAC00 : 'A'; /* 가 when the face has Hangul */
    SDL_Surface *glyph = TTF_RenderGlyph32_Blended(font, ch, (SDL_Color){20, 90, 200, 255});
    if (!glyph || glyph->w < 8 || glyph->h < 8) fail("SDL2_ttf", "render: %s", TTF_GetError());
    int inked = alpha_pixels(glyph);
    /* A surface can have the right size and still be transparent, so the ink is counted as well. */
    if (inked < 50) fail("SDL2_ttf", "glyph has %d inked pixels", inked);
    char d[64];
    snprintf(d, sizeof d, "U+%04X rendered %dx%d, %d inked pixels", (unsigned)ch, glyph->w, glyph->h, inked);
    TTF_CloseFont(font);
    TTF_Quit();
    ok("SDL2_ttf", d);
    return glyph;
}

/* Saves the glyph as PNG, reads it with libpng itself and with SDL_image; loads the JPEG. */
static void check_images(SDL_Surface *glyph) {
    /* IMG_Init returns the formats that are ready, so both bits must be present; one missing
       decoder is a failure. */
    if ((IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG) & (IMG_INIT_PNG | IMG_INIT_JPG)) != (IMG_INIT_PNG | IMG_INIT_JPG))
        fail("SDL2_image", "init: %s", IMG_GetError());
    if (IMG_SavePNG(glyph, "/tmp/glyph.png") != 0) fail("SDL2_image", "save: %s", IMG_GetError());

    png_image img;
    /* libpng's simplified API requires a zeroed structure with its version set before the first
       call. */
    memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, "/tmp/glyph.png") || (int)img.width != glyph->w ||
        (int)img.height != glyph->h)
        fail("libpng", "read /tmp/glyph.png: %s", img.message);
    /* Frees only libpng's read state; the width and height stay in `img` for the line printed
       below. The pixels are never read this way. */
    png_image_free(&img);
    char d[96];
    snprintf(d, sizeof d, "%s, read the saved PNG: %ux%u", png_get_libpng_ver(NULL), img.width, img.height);
    ok("libpng", d);

    SDL_Surface *png = IMG_Load("/tmp/glyph.png");
    if (!png || png->w != glyph->w || png->h != glyph->h) fail("SDL2_image", "load PNG: %s", IMG_GetError());
    int a = alpha_pixels(glyph), b = alpha_pixels(png);
    /* PNG is lossless, so the two counts must be equal, not just close. */
    if (a != b) fail("SDL2_image", "PNG round trip changed the picture (%d vs %d inked)", a, b);
    SDL_Surface *jpg = IMG_Load("/picture.jpg");
    /* The size must match that of the embedded picture.jpg, 64x48. */
    if (!jpg || jpg->w != 64 || jpg->h != 48) fail("SDL2_image", "load JPEG: %s", IMG_GetError());
    snprintf(d, sizeof d, "PNG saved and loaded back alike, JPEG %dx%d", jpg->w, jpg->h);
    SDL_FreeSurface(jpg);
    SDL_FreeSurface(png);
    IMG_Quit();
    ok("SDL2_image", d);
}

int main(void) {
    check_zlib();
    check_sqlite();
    check_libzip();
    check_kissfft();
    check_ffmpeg();
    check_sdl();
    check_freetype();
    /* Must come before check_images, which needs the glyph; the surface is freed before SDL_Quit. */
    SDL_Surface *glyph = check_ttf();
    check_images(glyph);
    SDL_FreeSurface(glyph);
    SDL_Quit();
    printf("web libs smoke: all OK\n");
    return 0;
}
