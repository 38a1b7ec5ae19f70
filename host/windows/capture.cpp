/*
 * Turns the 8-bit VGA screen and its DAC into a palette PNG through WIC. The settings check leads
 * to writeIndexedPng, which tests the target, has encode fill a temporary file, renames it and
 * words any failed HRESULT as a message. The temporary's name stays in a global meanwhile, so that
 * the process's event and crash handlers can delete the file.
 */
#include "host/windows/capture.h"

#include <windows.h>
#include <wincodec.h>

#include <cstdio>

#include "host/windows/settings.h"
#include "host/windows/win.h"
#include "machine/scanout.h"
#include "machine/vga.h"

namespace {

// Releases a COM object when it goes out of scope.
template <class T>
struct Com {
  T* p = nullptr;
  ~Com() {
    if (p) p->Release();
  }
  // Lets the object stand as a call's out parameter. It does not release a pointer already held,
  // so each Com may be filled only once.
  T** operator&() { return &p; }
  T* operator->() const { return p; }
};

std::string describe(HRESULT hr) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system makes the buffer and stores its address in `text`, hence the
  // cast; LocalFree must give it back.
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, DWORD(hr), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string why;
  if (text) {
    why = win::narrow(text);
    LocalFree(text);
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == '.')) why.pop_back();
  }
  if (why.empty()) {
    char code[32];
    std::snprintf(code, sizeof code, "error 0x%08lX", static_cast<unsigned long>(hr));
    why = code;
  }
  return why;
}

HRESULT encode(const std::wstring& path, const uint8_t* pixels, const uint8_t dac[256][3]) {
  // The Com objects are released in reverse order on every return, so they are gone before the
  // caller ends COM and renames the file.
  Com<IWICImagingFactory> factory;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  Com<IWICStream> stream;
  if (FAILED(hr = factory->CreateStream(&stream))) return hr;
  if (FAILED(hr = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE))) return hr;
  Com<IWICBitmapEncoder> encoder;
  if (FAILED(hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder))) return hr;
  if (FAILED(hr = encoder->Initialize(stream.p, WICBitmapEncoderNoCache))) return hr;
  Com<IWICBitmapFrameEncode> frame;
  Com<IPropertyBag2> options;
  if (FAILED(hr = encoder->CreateNewFrame(&frame, &options))) return hr;
  if (FAILED(hr = frame->Initialize(options.p))) return hr;
  if (FAILED(hr = frame->SetSize(vga::kWidth, vga::kHeight))) return hr;
  WICPixelFormatGUID format = GUID_WICPixelFormat8bppIndexed;
  if (FAILED(hr = frame->SetPixelFormat(&format))) return hr;
  // SetPixelFormat may put another format in `format` and still succeed; the palette indices would
  // then be taken for something else.
  if (!IsEqualGUID(format, GUID_WICPixelFormat8bppIndexed)) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  // A VGA pixel on a 4:3 screen is 5 wide to 6 tall: 86.4 by 72 dots an
  // inch, which the encoder stores as 3402 by 2835 a metre, exactly 6:5.
  if (FAILED(hr = frame->SetResolution(86.4, 72.0))) return hr;
  uint8_t wide[256][3];
  widenDac(dac, wide);
  WICColor colours[256];
  // WICColor is alpha, red, green, blue from the top byte down: 255, 128, 0 becomes 0xFFFF8000.
  for (int i = 0; i < 256; ++i) colours[i] = 0xFF000000u | uint32_t(wide[i][0]) << 16 | uint32_t(wide[i][1]) << 8 | wide[i][2];
  Com<IWICPalette> palette;
  if (FAILED(hr = factory->CreatePalette(&palette))) return hr;
  if (FAILED(hr = palette->InitializeCustom(colours, 256))) return hr;
  if (FAILED(hr = frame->SetPalette(palette.p))) return hr;
  // The stride equals the width, as each pixel is one byte and rows follow without padding. The
  // cast is there because WritePixels takes a non-const pointer.
  if (FAILED(hr = frame->WritePixels(vga::kHeight, vga::kWidth, vga::kScreenBytes, const_cast<BYTE*>(pixels))))
    return hr;
  // The frame must be committed before the encoder, whose commit finishes the file.
  if (FAILED(hr = frame->Commit())) return hr;
  return encoder->Commit();
}

}  // namespace

// The temporary file being written, removed on any way out that ends the
// program before it is renamed (a console event, a crash).
std::wstring pendingTemporary;

void removePendingScreenshot() {
  if (!pendingTemporary.empty()) DeleteFileW(pendingTemporary.c_str());
}

bool writeIndexedPng(const std::wstring& path, const uint8_t* pixels, const uint8_t dac[256][3], std::string& error) {
  const std::string name = host::printable(win::narrow(path));  // a message never drives the console
  // What may not be replaced is refused before anything is made.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a target that doesn't
  // exist yet would pass for a directory.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error = "whirl: cannot write screenshot " + name + ": Is a directory";
    return false;
  }
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    error = "whirl: cannot write screenshot " + name + ": the file is read-only";
    return false;
  }
  // Written beside its target and renamed over it once complete, so that it
  // appears only whole.
  const std::wstring temporary = path + L".whirl-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  // Set before encode can create the file and cleared only after the rename or the deletion.
  pendingTemporary = temporary;
  HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  HRESULT hr = encode(temporary, pixels, dac);
  // S_FALSE, COM already started on this thread, also counts as success and needs its matching
  // call. A failed start must not be balanced, or it would undo someone else's.
  if (SUCCEEDED(init)) CoUninitialize();
  if (SUCCEEDED(hr) && !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    hr = HRESULT_FROM_WIN32(GetLastError());
  if (FAILED(hr)) DeleteFileW(temporary.c_str());
  pendingTemporary.clear();
  if (SUCCEEDED(hr)) return true;
  error = "whirl: cannot write screenshot " + name + ": " + describe(hr);
  return false;
}

bool writeScreenshotIfAsked(std::string& error) {
  const std::wstring& path = win::settings().screenshotName;
  // Nothing asked for, or a mode other than graphics, is success: false is kept for a write that
  // failed, which screenshotAndExitCode turns into exit code 1.
  if (path.empty() || vga::videoMode != vga::kGraphicsMode) return true;
  return writeIndexedPng(path, vga::screenMemory, vga::dacRgb, error);
}
