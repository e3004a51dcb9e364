// Writes the seed corpora of the fuzz targets, each made by the project's own writers (or
// taken from its own resource files): fuzz_seeds <source folder> <corpus folder>.
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "../ClientScript.h"
#include "../FuzzFile.h"
#include "core/LocalConfigFile.h"
#include "core/RegistryFile.h"
#include "corvane/AudioCodec.h"
#include "devsim/RecorderServer.h"
#include "devsim/VideoClip.h"
#include "mainwnd/LoginInfoObject.h"
#include "winui/Archive.h"
#include "winui/Dib.h"
#include "winui/File.h"
#include "winui/String.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using namespace corvane;

namespace {

// Set once in main from the second argument, before the first seed is written; Put builds its
// paths under it.
fs::path corpus;

// The file becomes corpus/target/seed-name. Truncation replaces an earlier seed of the same name,
// so a second run renews the corpus rather than adding to it.
void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
    fs::create_directories(corpus / target);
    std::ofstream out(corpus / target / ("seed-" + name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Reads the whole file first and cuts it afterwards, so the limit bounds the result and not the
// reading. A file that cannot be opened gives empty bytes.
Bytes ReadAll(const fs::path& path, std::size_t limit = SIZE_MAX) {
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > limit) {
        bytes.resize(limit);
    }
    return bytes;
}

void Append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// A message as MessageChannel puts it on the wire.
Bytes Wire(std::uint16_t command, std::uint32_t sequence, std::uint8_t result, const Bytes& payload,
           std::uint16_t subId = 0) {
    // The message goes through a local socket pair, so the seed holds exactly the bytes
    // MessageChannel writes to a descriptor.
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
        return {};
    }
    // The whole message is sent before anything is read, so nobody drains the pair meanwhile;
    // asking for 4 MB on each side (4 << 20 is 4194304) makes room for it.
    int big = 4 << 20;
    setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &big, sizeof(big));
    setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &big, sizeof(big));
    Bytes out;
    {
        // The sender lives in its own scope because the loop below stops only at end of stream or
        // an error. That end needs fds[0] closed, and this function itself closes only fds[1].
        MessageChannel sender(fds[0]);
        sender.Send(command, subId, sequence, result, payload.data(), payload.size());
    }
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t n = read(fds[1], buffer, sizeof(buffer));
        if (n <= 0) {
            break;
        }
        out.insert(out.end(), buffer, buffer + n);
    }
    close(fds[1]);
    return out;
}

// Builds one stream message: the frame header, then the data. dataLength counts the data alone,
// and the 352 x 288 picture at 25 frames goes into audio headers too.
Bytes Frame(std::uint32_t type, const Bytes& data, bool key, std::uint64_t timestampUs) {
    RecFrameHeader frame{};
    frame.frameType = type;
    frame.dataLength = static_cast<std::uint32_t>(data.size());
    frame.keyFrame = key ? 1 : 0;
    frame.width = 352;
    frame.height = 288;
    frame.frameRate = 25;
    frame.streamFlags = kRecStreamFlagSub;
    frame.timestampUs = timestampUs;
    Bytes message;
    EncodeFrameHeader(frame, message);
    Append(message, data);
    return message;
}

// Makes a 500 Hz tone at 8000 samples a second, two bytes a sample. One wave takes 16 samples, so
// sample 4 is close to 6000 and sample 12 close to -6000, well inside 16 bits.
Bytes Pcm(std::size_t samples) {
    Bytes pcm(samples * 2);
    for (std::size_t i = 0; i < samples; ++i) {
        auto sample = static_cast<std::int16_t>(6000.0 * std::sin(6.283 * 500.0 * i / 8000.0));
        StoreU16(pcm.data() + 2 * i, static_cast<std::uint16_t>(sample));
    }
    return pcm;
}

void SpsAndAudio() {
    std::string error;
    auto clip = devsim::GetVideoClip(352, 288, 1, &error);
    if (!clip) {
        std::fprintf(stderr, "no clip: %s\n", error.c_str());
        std::exit(1);
    }
    Bytes key = clip->frames[0].data;
    // The minimum matters because resize would pad a key frame shorter than 64 bytes with zeros.
    key.resize(std::min<std::size_t>(key.size(), 64));  // the SPS and PPS lead
    Put("sps", "key-frame", key);

    const AudioFormat formats[] = {MakeALawFormat(), MakeImaAdpcmFormat()};
    // Numbers the seeds in the order of the list: 0 is A-law, 1 is IMA ADPCM.
    int n = 0;
    for (const AudioFormat& format : formats) {
        std::uint8_t wave[64];
        std::size_t waveBytes = WriteWaveFormat(format, wave, sizeof(wave));
        AudioEncoder encoder;
        encoder.Init(format);
        Bytes pcm = Pcm(505);
        // EncodedBytes gives the room to reserve; the buffer is cut to what the encoder reports as
        // written, so no unused tail gets into the seed.
        Bytes coded(EncodedBytes(format, pcm.size()));
        std::size_t written = 0;
        encoder.Encode(pcm.data(), pcm.size(), coded.data(), coded.size(), &written);
        coded.resize(written);
        // The seed is one byte with the length of the wave format, a zero byte, the format itself
        // and then the coded audio. The length fits in one byte because the format has to fit in
        // the 64 bytes of wave.
        Bytes seed{static_cast<std::uint8_t>(waveBytes), 0};
        seed.insert(seed.end(), wave, wave + waveBytes);
        Append(seed, coded);
        Put("audio_codecs", std::to_string(n++), seed);
    }
}

void Streams() {
    std::string error;
    auto clip = devsim::GetVideoClip(352, 288, 1, &error);
    // Frame times are in microseconds, hence the seconds multiplied by 1000000.
    const std::uint64_t t0 = 1357372800ull * 1000000;
    Bytes frames;
    std::uint32_t sequence = 0;
    // Each added message takes the next sequence number: the two formats get 1 and 2, the four
    // frames 3 to 6, and the idle and end messages below 7 and 8.
    auto add = [&](const Bytes& message) {
        Append(frames, Wire(REC_DATA_FRAME, ++sequence, 0, message));
    };
    // Both format packets go ahead of the frames they describe, with the same start time.
    add(Frame(REC_FRAME_VIDEO_FORMAT, devsim::VideoFormatPacket(352, 288), false, t0));
    add(Frame(REC_FRAME_AUDIO_FORMAT, devsim::AudioFormatPacket(), false, t0));
    // Two video frames, each followed by audio of the same time. At 25 frames a second they lie
    // 40000 microseconds apart, and only the first is marked as a key frame.
    for (int i = 0; i < 2; ++i) {
        add(Frame(REC_FRAME_VIDEO, clip->frames[static_cast<std::size_t>(i)].data, i == 0,
                  t0 + 40000ull * i));
        add(Frame(REC_FRAME_AUDIO, devsim::AudioToneFrame(), false, t0 + 40000ull * i));
    }
    // Live, recording, playback, download: the same frames; the last two end with the end.
    Bytes ended = frames;
    Append(ended, Wire(REC_DATA_IDLE, ++sequence, 0, {}));
    Append(ended, Wire(REC_DATA_END, ++sequence, 0, {}));
    // The first byte of a seed picks the reader: 0 and 1 get the open stream, 2 and 3 the one
    // closed by idle and end.
    for (std::uint8_t reader = 0; reader < 4; ++reader) {
        Bytes seed{reader};
        Append(seed, reader < 2 ? frames : ended);
        Put("sdk_streams", std::to_string(reader), seed);
    }
    // Talk: its format, then coded audio.
    std::uint8_t wave[64];
    std::size_t waveBytes = WriteWaveFormat(MakeALawFormat(), wave, sizeof(wave));
    AudioEncoder encoder;
    encoder.Init(MakeALawFormat());
    // 800 samples are a tenth of a second, 1600 bytes before coding.
    Bytes pcm = Pcm(800);
    Bytes coded(EncodedBytes(encoder.Format(), pcm.size()));
    std::size_t written = 0;
    encoder.Encode(pcm.data(), pcm.size(), coded.data(), coded.size(), &written);
    coded.resize(written);
    // Talk is the fifth reader, so its seed starts with 4; its messages form a stream of their own
    // and count from 1 again.
    Bytes talk{4};
    sequence = 0;
    Append(talk, Wire(REC_DATA_FRAME, ++sequence, 0,
                      Frame(REC_FRAME_TALK_FORMAT, Bytes(wave, wave + waveBytes), false, t0)));
    Append(talk,
           Wire(REC_DATA_FRAME, ++sequence, 0, Frame(REC_FRAME_TALK_AUDIO, coded, false, t0)));
    Put("sdk_streams", "4", talk);

    // The framing target: the same stream, and a message in two fragments.
    Put("recorder_messages", "frames", frames);
    Bytes records;
    WireWriter w(records);
    // The count comes first and has to match the number of records the loop adds. The writer and
    // EncodeFileRecord fill the same buffer, so the order of the calls is the order of the bytes.
    w.U32(2);
    for (int i = 0; i < 2; ++i) {
        RecFileRecord file{};
        file.channel = 1;
        // Two recordings of ten minutes back to back: the second starts at 1357373400, where the
        // first ends.
        file.start = 1357372800u + 600u * static_cast<std::uint32_t>(i);
        file.end = file.start + 600;
        file.recordType = 2;
        EncodeFileRecord(file, records);
    }
    Put("recorder_messages", "search", Wire(REC_CMD_FIND_FILES, 3, 0, records));
}

// The control connection both ways, as the SDK and devsim speak it: a relay between the
// SDK and a simulated recorder keeps each recorder answer (the client script) and each
// client message (what devsim reads).
void Control() {
    devsim::RecorderOptions options;
    // The simulated present is a fixed second, one day after the start time used in the stream
    // seeds, and does not follow the host's clock.
    options.recordings.now = 1357372800 + 86400;
    options.recordings.days = 1;
    devsim::RecorderServer recorder(options);
    std::string error;
    // Port 0 lets the system choose a free port, which is why the port is asked for only after the
    // start.
    if (!recorder.Start("127.0.0.1", 0, &error)) {
        std::fprintf(stderr, "devsim: %s\n", error.c_str());
        std::exit(1);
    }
    recorder.SetAlarms({{0, 0, 1}});
    fuzz::InitSdk();
    corvane::SetRequestTimeoutMs(2000);
    int fd = ConnectTcp("127.0.0.1", recorder.Port(), 2000, &error);
    auto upstream = std::make_shared<MessageChannel>(fd);
    Bytes script;
    Bytes client;
    fuzz::ScriptedRecorder relay;
    // Runs for each client request: passes it on, gathers the answers, records both sides and ends
    // the relay after the logout.
    relay.ServeOne([&](const RecMessage& request, bool* end) {
        // The decoded request is encoded again, and the same bytes are kept for the devsim seed
        // and sent to the recorder.
        Bytes sent = Wire(request.header.command, request.header.sequence, request.header.result,
                          request.payload, request.header.subId);
        Append(client, sent);
        upstream->SendRaw(sent.data(), sent.size());
        Bytes answer;
        // One request may bring several messages or none, so replies are gathered until a receive
        // gives something other than Ok.
        for (;;) {
            RecMessage reply;
            std::string why;
            if (upstream->Receive(reply, 200, kRecMaxMessageBytes, &why) != IoStatus::Ok) {
                break;
            }
            Append(answer, Wire(reply.header.command, reply.header.sequence, reply.header.result,
                                reply.payload, reply.header.subId));
        }
        // A script entry has a two-byte length, so an answer is cut at 65535 bytes. The client
        // gets the same cut answer, which keeps the script equal to what it saw.
        if (answer.size() > 0xFFFF) {
            answer.resize(0xFFFF);
        }
        // The length is stored low byte first: 300 bytes give 0x2C, 0x01. An empty answer still
        // writes two zero bytes, so the entries stay one to a request.
        script.push_back(static_cast<std::uint8_t>(answer.size()));
        script.push_back(static_cast<std::uint8_t>(answer.size() >> 8));
        Append(script, answer);
        *end = request.header.command == REC_CMD_LOGOUT;
        return answer;
    });
    fuzz::DriveClient(relay.Port());
    // The callback fills script and client by reference, so the relay has to be finished before
    // either is written out as a seed.
    relay.Join();
    upstream->Shutdown();
    CORVANE::CORVANE_Cleanup();
    recorder.Stop();
    Put("recorder_client", "session", script);
    Put("devsim_server", "session", client);
    // The login alone, and a data connection's opening.
    RecMessage login;
    if (client.size() >= kRecHeaderBytes) {
        // The first message is its header plus the payload length held at offset 4. The minimum
        // below keeps the copy inside the recorded bytes.
        std::size_t first = kRecHeaderBytes + LoadU32(client.data() + 4);
        Put("devsim_server", "login",
            Bytes(client.begin(),
                  client.begin() + static_cast<std::ptrdiff_t>(std::min(first, client.size()))));
    }
    // The opening of a data connection, followed on the same connection by a request for live
    // video, with sequence numbers 1 and 2.
    Bytes open;
    WireWriter(open).U32(1);
    Bytes data = Wire(REC_DATA_OPEN, 1, 0, open);
    Bytes live;
    WireWriter lw(live);
    lw.I32(0);
    lw.I32(1);
    Append(data, Wire(REC_DATA_LIVE, 2, 0, live));
    Put("devsim_server", "data-open", data);
}

void Files(const fs::path& source) {
    // The registry: a region with a device, two channels.
    {
        CTreeNode root(0);
        CRegionNode region("Hall", 1);
        CTreeNode* added = root.AppendChild(&region);
        CDeviceNode device("Door", 2);
        device.SetAddress(9000, "127.0.0.1");
        // The device goes under the node AppendChild returned, not under the local region, so that
        // it hangs in the tree that is encoded.
        added->AppendChild(&device);
        std::vector<ChannelRecord> table(2);
        for (int i = 0; i < 2; ++i) {
            // Both channels carry the number given to the Door node. Their keys and channel
            // numbers start at 0 and their names at 1: CH1, CH2.
            table[static_cast<std::size_t>(i)].deviceId = 2;
            table[static_cast<std::size_t>(i)].key = i;
            table[static_cast<std::size_t>(i)].channelNumber = i;
            std::snprintf(table[static_cast<std::size_t>(i)].name, kRegistryTextBytes, "CH%d",
                          i + 1);
        }
        Put("registry_file", "hall", EncodeRegistryFile(root, {}, table.data(), 2));
    }
    // config.dat: the default file the store writes.
    {
        FuzzFolder folder;
        CLocalConfigFile store;
        LocalDeviceInfo small = DefaultLocalDeviceInfo();  // one of everything: a small file
        small.audioChannelCount = 1;
        small.channelCount = 1;
        small.extraChannelCount = 0;
        small.alarmInputCount = 1;
        small.alarmOutputCount = 1;
        store.Open(small, folder.Path().c_str());
        // The store is closed before its file is read back.
        store.Close();
        Put("config_dat", "defaults", ReadAll(folder.Path() / "config" / "config.dat"));
    }
    // Archive strings, narrow, wide and long.
    {
        FuzzFolder folder;
        const std::string path = (folder.Path() / "a.bin").string();
        CFile file;
        file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        {
            CArchive ar(&file, CArchive::store);
            // The 300 characters are more than a single length byte can count, so a long string is
            // covered beside the short ones.
            ar << std::string("admin") << CString("\xE5\xA4\xA7\xE9\x97\xA8") << 7;
            ar << std::u16string(u"wide text") << std::string(300, 'x');
            // The archive is closed before the file below it, and the file before it is read back,
            // so that everything stored has reached the disk.
            ar.Close();
        }
        file.Close();
        Put("archive_strings", "strings", ReadAll(path));
    }
    // Bitmaps: a BMP file and its packed DIB.
    {
        QImage image(5, 3, QImage::Format_RGB32);
        image.fill(0x00336699u);
        image.setPixel(1, 1, 0x00FF0000u);
        Bytes bmp = winui::BmpFileFromImage(image);
        Put("dib", "bmp", bmp);
        // A BMP file starts with a 14-byte file header; what follows is the packed DIB, so both
        // seeds hold the same picture.
        Put("dib", "packed", Bytes(bmp.begin() + 14, bmp.end()));
    }
    // The project's own resource texts.
    for (const auto& entry : fs::directory_iterator(source / "platform/winui/tests/dialogs")) {
        // Each seed keeps the name of its source file. The directory iterator throws if the folder
        // does not exist, which ends the run.
        Put("dialog_template", entry.path().filename().string(), ReadAll(entry.path()));
    }
    for (const auto& entry : fs::directory_iterator(source / "platform/winui/tests/menus")) {
        Put("menu", entry.path().filename().string(), ReadAll(entry.path()));
    }
    // Only the first 2048 bytes are kept, so the last line of the seed may be cut.
    Put("string_table", "english", ReadAll(source / "resources/lang/english.lang", 2048));
    // The remembered login.
    LoginRecord login;
    // Only the user name is set; the other fields go out with their defaults.
    login.userName = "admin";
    Put("login_record", "admin", EncodeLoginRecord(login));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds <source folder> <corpus folder>\n");
        return 2;
    }
    // Has to come before the four calls below, since all of them write through Put.
    corpus = argv[2];
    Files(argv[1]);
    SpsAndAudio();
    Streams();
    Control();
    return 0;
}
