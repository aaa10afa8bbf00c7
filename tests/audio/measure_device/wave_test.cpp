// The wave layer on the ALSA test devices: buffers come back once each and
// in order, closing returns what is still queued, and what it refuses.
#include <gtest/gtest.h>
#include <portaudio.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/wave.h"
#include "tests/audio/measure_device/alsadevices.h"

namespace trevum {
namespace {

// Collects, in arrival order, the user tag, message and recorded byte count of each returned
// header. collect and count share the mutex so the test thread can poll while buffers come back.
struct Returned {
  std::mutex m;
  std::vector<std::uintptr_t> users;
  std::vector<unsigned> messages;
  std::vector<unsigned> recorded;
  std::size_t count() {
    std::lock_guard<std::mutex> hold(m);
    return users.size();
  }
};

// Callback given to open with a Returned as its user pointer; each returned header adds one entry
// to all three lists.
void collect(TWaveDevice*, unsigned msg, void* user, TWaveHeader* h) {
  auto* r = static_cast<Returned*>(user);
  std::lock_guard<std::mutex> hold(r->m);
  r->users.push_back(h->user);
  r->messages.push_back(msg);
  r->recorded.push_back(h->bytesRecorded);
}

// Index of the first device in direction d whose name begins with name; -1 when none does, which
// the tests reject.
int device(TWaveDevice::EDirection d, const std::string& name) {
  for (int i = 0; i < TWaveDevice::deviceCount(d); ++i)
    if (TWaveDevice::deviceName(d, i).rfind(name, 0) == 0) return i;
  return -1;
}

class WaveLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The capture file exists before the library probes the devices.
    ASSERT_TRUE(testing::writeCapture(std::string(65536, '\1')));
    ASSERT_EQ(Pa_Initialize(), paNoError);
  }
  void TearDown() override { Pa_Terminate(); }

  // Four blocks of 1024 stereo 16-bit frames, each sample 7; header i points at block i.
  std::vector<std::int16_t> samples = std::vector<std::int16_t>(4 * 2 * 1024, 7);
  TWaveHeader h[4];
  void headers(unsigned frames) {
    for (int i = 0; i < 4; ++i) {
      h[i].data = reinterpret_cast<char*>(samples.data() + i * 2 * 1024);
      // 4 bytes per frame, two channels of two bytes, so 1024 frames fill exactly 4096 bytes, one
      // block.
      h[i].length = frames * 4;
      h[i].user = std::uintptr_t(i);
    }
  }
};

TEST_F(WaveLayer, OutputBuffersComeBackOnceEachInOrder) {
  const int dev = device(TWaveDevice::OUTPUT, "trevum_play");
  ASSERT_GE(dev, 0);
  Returned r;
  TWaveDevice out(TWaveDevice::OUTPUT);
  ASSERT_EQ(out.open(dev, TWaveFormat{}, collect, &r), WAVE_OK);
  headers(1024);
  // Writing a header before it is prepared is refused.
  EXPECT_EQ(out.write(&h[0]), WAVE_UNPREPARED);
  EXPECT_EQ(out.add(&h[0]), WAVE_NOT_OPEN);  // an output takes no input buffers
  // Paused, it keeps them all queued until started.
  ASSERT_EQ(out.pause(), WAVE_OK);
  // Prepared and queued while paused; the empty count below shows nothing plays back before start.
  for (TWaveHeader& x : h) {
    ASSERT_EQ(out.prepare(&x), WAVE_OK);
    ASSERT_EQ(out.write(&x), WAVE_OK);
  }
  EXPECT_EQ(r.count(), 0u);
  for (const TWaveHeader& x : h) EXPECT_TRUE(x.queued);
  ASSERT_EQ(out.start(), WAVE_OK);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits up to ten seconds for all four returns; close follows so the checks see the final lists.
  while (r.count() < 4 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  out.close();
  EXPECT_EQ(r.users, (std::vector<std::uintptr_t>{0, 1, 2, 3}));
  EXPECT_EQ(r.messages, std::vector<unsigned>(4, WOM_DONE));
  for (const TWaveHeader& x : h) EXPECT_FALSE(x.queued);
  // A closed device refuses writes.
  EXPECT_EQ(out.write(&h[0]), WAVE_NOT_OPEN);
}

TEST_F(WaveLayer, ClosingReturnsQueuedInputUnfilled) {
  const int dev = device(TWaveDevice::INPUT, "trevum_loop");
  ASSERT_GE(dev, 0);
  Returned r;
  TWaveDevice in(TWaveDevice::INPUT);
  ASSERT_EQ(in.open(dev, TWaveFormat{}, collect, &r), WAVE_OK);
  headers(1024);
  for (int i = 0; i < 3; ++i) {
    // Headers 0 to 2 are queued; header 3 stays unused for the write check below.
    in.prepare(&h[i]);
    ASSERT_EQ(in.add(&h[i]), WAVE_OK);
  }
  // Not started: they stay queued.
  EXPECT_EQ(in.add(&h[0]), WAVE_STILL_PLAYING);
  EXPECT_EQ(in.unprepare(&h[1]), WAVE_STILL_PLAYING);
  EXPECT_EQ(in.write(&h[3]), WAVE_NOT_OPEN);
  EXPECT_EQ(in.pause(), WAVE_NOT_OPEN);  // only an output pauses
  in.close();
  EXPECT_EQ(r.users, (std::vector<std::uintptr_t>{0, 1, 2}));
  EXPECT_EQ(r.messages, std::vector<unsigned>(3, WIM_DATA));
  // Closing returns each queued input buffer as WIM_DATA with 0 bytes recorded, in the order
  // added.
  EXPECT_EQ(r.recorded, std::vector<unsigned>(3, 0));
  // Once close returned it, the header can be unprepared.
  EXPECT_EQ(in.unprepare(&h[1]), WAVE_OK);
}

TEST_F(WaveLayer, RefusesWhatItCannotOpen) {
  TWaveDevice out(TWaveDevice::OUTPUT);
  Returned r;
  TWaveFormat eightBit;
  eightBit.bits = 8;
  TWaveFormat noChannel;
  noChannel.channels = 0;
  const struct {
    int device;
    TWaveFormat format;
    int result;
  } cases[] = {{TWaveDevice::deviceCount(TWaveDevice::OUTPUT), {}, WAVE_BAD_DEVICE},
               {-1, {}, WAVE_BAD_DEVICE},
               {0, eightBit, WAVE_BAD_FORMAT},
               {0, noChannel, WAVE_BAD_FORMAT}};
  for (const auto& c : cases) {
    EXPECT_EQ(out.open(c.device, c.format, collect, &r), c.result);
    // A refused open leaves the device closed, and every error code has non-empty text.
    EXPECT_FALSE(out.isOpen());
    EXPECT_FALSE(TWaveDevice::errorText(c.result).empty());
  }
}

}  // namespace
}  // namespace trevum
