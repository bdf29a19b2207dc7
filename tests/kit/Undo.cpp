#include "tests/kit/Undo.h"

#include "audio/CoreAudioIds.h"
#include "framework/ComPtr.h"
#include "tests/fakeaudio/KernelHandles.h"
#include "tests/support/Utf8.h"

#include <endpointvolume.h>
#include <mmdeviceapi.h>
#include <objbase.h>
#include <shlobj.h>

#include <array>
#include <string>
#include <vector>

namespace kit {

namespace {

using fakeaudio::OwnedHandle;
using fakeaudio::OwnedKey;
using twtest::Utf8;
using twtest::Wide;

constexpr wchar_t FolderName[] = L"TunewellTestKit";
constexpr wchar_t CopyName[] = L"twrun.exe";
constexpr wchar_t RecordName[] = L"undo.txt";
constexpr wchar_t RunOnceKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// COM for the calling thread, whichever it is: the main thread, the
// console's handler or the window that hears the session end.
class ComApartment {
public:
    ComApartment() : ok_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
    ~ComApartment()
    {
        if (ok_)
            ::CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool ok_;
};

struct CoTaskFree {
    void operator()(wchar_t* text) const noexcept { ::CoTaskMemFree(text); }
};
using CoTaskText = fw::UniqueHandle<wchar_t*, CoTaskFree>;

HRESULT OpenEnumerator(fw::ComPtr<IMMDeviceEnumerator>& enumerator)
{
    return ::CoCreateInstance(audio::CLSID_MMDeviceEnumerator, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                              audio::IID_IMMDeviceEnumerator, enumerator.put_void());
}

HRESULT OpenVolume(IMMDevice* device, fw::ComPtr<IAudioEndpointVolume>& volume)
{
    HRESULT result = device->Activate(audio::IID_IAudioEndpointVolume, CLSCTX_ALL, nullptr, volume.put_void());
    if (SUCCEEDED(result) && !volume)
        result = E_POINTER;
    return result;
}

HRESULT OpenById(const std::wstring& id, fw::ComPtr<IAudioEndpointVolume>& volume)
{
    fw::ComPtr<IMMDeviceEnumerator> enumerator;
    fw::ComPtr<IMMDevice> device;
    HRESULT result = OpenEnumerator(enumerator);
    if (SUCCEEDED(result))
        result = enumerator->GetDevice(id.c_str(), device.put());
    if (SUCCEEDED(result) && !device)
        result = E_POINTER;
    if (SUCCEEDED(result))
        result = OpenVolume(device.get(), volume);
    return result;
}

std::wstring LocalAppData()
{
    wchar_t* raw = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &raw);
    const CoTaskText path(raw);
    return SUCCEEDED(result) && raw ? std::wstring(raw) : std::wstring();
}

std::wstring SystemFolder()
{
    std::array<wchar_t, MAX_PATH> buffer{};
    const UINT length = ::GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
    return length > 0 && length < buffer.size() ? std::wstring(buffer.data(), length) : std::wstring();
}

std::wstring ShortPath(const std::wstring& path)
{
    std::vector<wchar_t> buffer(path.size() + 1, L'\0');
    const DWORD length = ::GetShortPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    return length > 0 && length < buffer.size() ? std::wstring(buffer.data(), length) : path;
}

// Written through to the disk: the record must be there after a power cut
// that comes once the device is muted.
bool WriteDurably(const std::wstring& path, const std::string& text)
{
    OwnedHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        file.release();
        return false;
    }
    DWORD written = 0;
    return ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size() && ::FlushFileBuffers(file.get());
}

std::string ReadSmallFile(const std::wstring& path)
{
    OwnedHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        file.release();
        return std::string();
    }
    std::array<char, 8192> buffer{};
    DWORD read = 0;
    if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
        return std::string();
    return std::string(buffer.data(), read);
}

OwnedKey OpenRunOnce(REGSAM access, bool create)
{
    HKEY raw = nullptr;
    const LSTATUS status =
        create ? ::RegCreateKeyExW(HKEY_CURRENT_USER, RunOnceKey, 0, nullptr, 0, access, nullptr, &raw, nullptr)
               : ::RegOpenKeyExW(HKEY_CURRENT_USER, RunOnceKey, 0, access, &raw);
    return status == ERROR_SUCCESS ? OwnedKey(raw) : OwnedKey();
}

} // namespace

HRESULT ReadDefaultSound(SoundRecord& sound, bool& found)
{
    const ComApartment com;
    fw::ComPtr<IMMDeviceEnumerator> enumerator;
    fw::ComPtr<IMMDevice> device;
    fw::ComPtr<IAudioEndpointVolume> volume;
    HRESULT result = OpenEnumerator(enumerator);
    if (SUCCEEDED(result))
        result = enumerator->GetDefaultAudioEndpoint(eRender, eMultimedia, device.put());
    if (SUCCEEDED(result) && !device)
        result = E_POINTER;
    found = SUCCEEDED(result);
    wchar_t* rawId = nullptr;
    if (SUCCEEDED(result))
        result = device->GetId(&rawId);
    const CoTaskText id(rawId);
    if (SUCCEEDED(result) && (!rawId || rawId[0] == L'\0'))
        result = E_POINTER;
    if (SUCCEEDED(result))
        result = OpenVolume(device.get(), volume);
    float level = 0.0f;
    BOOL muted = FALSE;
    if (SUCCEEDED(result))
        result = volume->GetMasterVolumeLevelScalar(&level);
    if (SUCCEEDED(result))
        result = volume->GetMute(&muted);
    if (SUCCEEDED(result)) {
        sound.DeviceId = rawId;
        sound.Level = level;
        sound.Muted = muted != FALSE;
    }
    return result;
}

HRESULT ApplySound(const SoundRecord& sound)
{
    const ComApartment com;
    fw::ComPtr<IAudioEndpointVolume> volume;
    HRESULT result = OpenById(sound.DeviceId, volume);
    if (SUCCEEDED(result))
        result = volume->SetMasterVolumeLevelScalar(sound.Level, nullptr);
    if (SUCCEEDED(result))
        result = volume->SetMute(sound.Muted ? TRUE : FALSE, nullptr);
    return result;
}

HRESULT MuteDevice(const std::wstring& deviceId)
{
    const ComApartment com;
    fw::ComPtr<IAudioEndpointVolume> volume;
    HRESULT result = OpenById(deviceId, volume);
    if (SUCCEEDED(result))
        result = volume->SetMute(TRUE, nullptr);
    return result;
}

UndoStore::UndoStore() : parent_(LocalAppData())
{
    if (parent_.empty())
        return;
    folder_ = parent_ + L"\\" + FolderName + L"\\";
    record_ = folder_ + RecordName;
    copy_ = folder_ + CopyName;
}

bool UndoStore::HasRecord() const
{
    return !record_.empty() && ::GetFileAttributesW(record_.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool UndoStore::Read(SoundRecord& sound) const
{
    return HasRecord() && ParseRecord(Wide(ReadSmallFile(record_)), sound);
}

bool UndoStore::Write(const SoundRecord& sound, const std::wstring& runner, std::wstring& why)
{
    if (folder_.empty()) {
        why = L"the folder for local application data is unknown";
        return false;
    }
    const std::wstring system = SystemFolder();
    std::wstring command = kit::UndoCommand(system + L"\\cmd.exe", parent_, FolderName, CopyName);
    if (command.empty())
        command = kit::UndoCommand(system + L"\\cmd.exe", ShortPath(parent_), FolderName, CopyName);
    if (system.empty() || command.empty()) {
        why = L"the command that would put the sound back at the next sign-in is longer than Windows allows (" +
              std::to_wstring(MaxRunOnceCommand) + L" characters) in " + parent_;
        return false;
    }
    if (!::CreateDirectoryW(folder_.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        why = L"cannot create " + folder_;
        return false;
    }
    if (!WriteDurably(record_, Utf8(FormatRecord(sound)))) {
        why = L"cannot write " + record_;
        Remove(false);
        return false;
    }
    if (!::CopyFileW(runner.c_str(), copy_.c_str(), FALSE)) {
        why = L"cannot copy the runner to " + copy_;
        Remove(false);
        return false;
    }
    const OwnedKey key = OpenRunOnce(KEY_SET_VALUE, true);
    if (!key ||
        ::RegSetValueExW(key.get(), RunOnceValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                         static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS ||
        ::RegFlushKey(key.get()) != ERROR_SUCCESS) {
        why = L"cannot write the value " + std::wstring(RunOnceValueName) + L" under HKCU\\" + RunOnceKey;
        Remove(false);
        return false;
    }
    return true;
}

void UndoStore::Remove(bool keepCopy)
{
    if (const OwnedKey key = OpenRunOnce(KEY_SET_VALUE, false))
        ::RegDeleteValueW(key.get(), RunOnceValueName);
    if (record_.empty())
        return;
    ::DeleteFileW(record_.c_str());
    if (keepCopy)
        return;
    ::DeleteFileW(copy_.c_str());
    // Only if nothing else came into it.
    ::RemoveDirectoryW(folder_.c_str());
}

} // namespace kit
