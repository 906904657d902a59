// Sound for scripts. Design notes, for the cases the function table leaves open:
// - Volumes outside 0..1 are clamped, silently (2 is as loud as 1); pitches are held within
//   1/16..16, and a pitch of 0 or below is refused (a voice that never moves on would never end).
//   NaN and infinities are refused everywhere, as for positions.
// - `where` is nil (the listener's own sound: not placed, as loud wherever the camera goes), a
//   table {x, y, z}, or an object handle. An object marked for deletion is still followed until
//   the sweep takes it; a handle to one already gone is refused.
// - StopSound and SetSoundLooping on a voice that has ended refuse it as they refuse anything
//   gone: false and a warning. StopMusic answers true whether or not music played.
// - File names must be strings (a number is not taken for one) without zero bytes.

#include "game/SoundFunctions.h"

#include "core/Timer.h"
#include "game/Object.h"
#include "render/CameraView.h"
#include "render/Renderer.h"
#include "script/ArgumentChecks.h"
#include "script/ScriptSystem.h"
#include "sound/SoundEngine.h"

#include <lua.hpp>

#include <memory>
#include <string>

namespace {

using S = CScriptSystem;

// A voice follows an object through a weak reference: once the object is deleted it reads null.
class CObjectSoundFollower : public ISoundFollower
{
public:
    explicit CObjectSoundFollower(CObject* object) : m_object(object) {}
    bool Where(CVector3* position, CVector3* velocity) override
    {
        CObject* object = m_object.Get();
        if (object == nullptr)
            return false;
        *position = object->GetPosition();
        *velocity = object->GetLinearVelocity();
        return true;
    }

private:
    CObjectRef m_object;
};

void ForgetSoundHandle(const void* thing)
{
    CHandleRegistry::Get().Release(thing);
}

int SoundAnswer(lua_State* L, bool value)
{
    S::PushBoolean(L, value);
    return 1;
}

int SoundNil(lua_State* L)
{
    S::PushNil(L);
    return 1;
}

// The argument count, raising the script error unless it is within least..most.
int SoundArgCount(lua_State* L, int least, int most)
{
    const int count = S::GetArgCount(L);
    if (count < least || count > most)
        S::RaiseWrongCountError(L);
    return count;
}

// The thing of kind behind the handle at index (wanted names it for the warning), or null after
// the call's one warning.
void* SoundHandleArgument(lua_State* L, int index, EHandleKind kind, const char* function, const char* wanted)
{
    if (ScriptArgs::ReadLiveHandle(L, index, function, wanted).IsNull())
        return nullptr;
    void* thing = S::GetHandle(L, index, kind);
    if (thing == nullptr)
        ScriptArgs::WarnWrongKind(L, index, function, wanted);
    return thing;
}

CVoice* VoiceArgument(lua_State* L, int index, const char* function)
{
    return static_cast<CVoice*>(SoundHandleArgument(L, index, EHandleKind::Voice, function, "a voice"));
}

// A file name at index into out; false after the call's one warning.
bool SoundFileArgument(lua_State* L, int index, const char* function, std::string& out)
{
    std::size_t length = 0;
    const char* text = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &length) : nullptr;
    if (text == nullptr) {
        S::WarnRefused(L, function, std::string("the file must be a string, not ") + luaL_typename(L, index));
        return false;
    }
    out.assign(text, length);
    if (out.find('\0') != std::string::npos) {
        S::WarnRefused(L, function, "the file name holds a zero byte");
        return false;
    }
    return true;
}

// A boolean at index into out; false after the call's one warning.
bool SoundFlagArgument(lua_State* L, int index, const char* function, const char* what, bool& out)
{
    if (!lua_isboolean(L, index)) {
        S::WarnRefused(L, function, std::string(what) + " must be true or false, not " + luaL_typename(L, index));
        return false;
    }
    out = S::GetBoolean(L, index);
    return true;
}

// The optional number at index (nil: fallback) into out; false after the call's one warning.
bool OptionalSoundNumber(lua_State* L, int index, const char* function, const char* what, float fallback, float& out)
{
    if (ScriptArgs::IsNil(L, index)) {
        out = fallback;
        return true;
    }
    return ScriptArgs::ReadFinite(L, index, function, what, &out);
}

int ScriptLoadSound(lua_State* L)
{
    S::CheckArgCount(L, 1);
    std::string name;
    if (!SoundFileArgument(L, 1, "LoadSound", name))
        return SoundNil(L);
    CSound* sound = CSoundEngine::Get().LoadSound(name);
    if (sound == nullptr)
        return SoundNil(L); // the reader has said which file and why
    S::PushHandle(L, EHandleKind::Sound, sound);
    return 1;
}

// Where the voice plays, from the argument at index; false after the call's one warning.
bool SoundPlaceArgument(lua_State* L, int index, SVoicePlace& place)
{
    if (ScriptArgs::IsNil(L, index)) {
        place.kind = SVoicePlace::EKind::Listener;
        return true;
    }
    if (lua_istable(L, index)) {
        float at[3];
        if (!ScriptArgs::ReadFiniteVector(L, index, "PlaySound", "where", at))
            return false;
        place.kind = SVoicePlace::EKind::Point;
        place.position = CVector3(at[0], at[1], at[2]);
        return true;
    }
    if (S::GetHandleRef(L, index).IsNull()) {
        S::WarnRefused(L, "PlaySound", std::string("where must be nil, a table {x, y, z} or an object, not ") +
                                           luaL_typename(L, index));
        return false;
    }
    CObject* object = ScriptArgs::ReadTargetAs<CObject>(L, index, "PlaySound", "an object to follow");
    if (object == nullptr)
        return false;
    place.kind = SVoicePlace::EKind::Follow;
    place.position = object->GetPosition();
    place.follower = std::make_unique<CObjectSoundFollower>(object);
    return true;
}

int ScriptPlaySound(lua_State* L)
{
    const int count = SoundArgCount(L, 1, 4);
    auto* sound = static_cast<CSound*>(SoundHandleArgument(L, 1, EHandleKind::Sound, "PlaySound", "a sound"));
    SVoicePlace place;
    float volume = 1.0f, pitch = 1.0f;
    if (sound == nullptr || !SoundPlaceArgument(L, 2, place) ||
        (count >= 3 && !OptionalSoundNumber(L, 3, "PlaySound", "volume", 1.0f, volume)) ||
        (count >= 4 && !OptionalSoundNumber(L, 4, "PlaySound", "pitch", 1.0f, pitch)))
        return SoundNil(L);
    if (!(pitch > 0.0f)) {
        S::WarnRefused(L, "PlaySound", "pitch must be above 0");
        return SoundNil(L);
    }
    CVoice* voice = CSoundEngine::Get().Play(*sound, std::move(place), volume, pitch);
    S::PushHandle(L, EHandleKind::Voice, voice);
    return 1;
}

int ScriptStopSound(lua_State* L)
{
    S::CheckArgCount(L, 1);
    CVoice* voice = VoiceArgument(L, 1, "StopSound");
    if (voice == nullptr)
        return SoundAnswer(L, false);
    CSoundEngine::Get().Stop(voice);
    return SoundAnswer(L, true);
}

int ScriptSetSoundLooping(lua_State* L)
{
    S::CheckArgCount(L, 2);
    CVoice* voice = VoiceArgument(L, 1, "SetSoundLooping");
    bool on = false;
    if (voice == nullptr || !SoundFlagArgument(L, 2, "SetSoundLooping", "the flag", on))
        return SoundAnswer(L, false);
    CSoundEngine::Get().SetLooping(voice, on);
    return SoundAnswer(L, true);
}

int ScriptPlayMusic(lua_State* L)
{
    const int count = SoundArgCount(L, 1, 2);
    std::string name;
    bool loop = false;
    if (!SoundFileArgument(L, 1, "PlayMusic", name) ||
        (count == 2 && !ScriptArgs::IsNil(L, 2) && !SoundFlagArgument(L, 2, "PlayMusic", "loop", loop)))
        return SoundAnswer(L, false);
    return SoundAnswer(L, CSoundEngine::Get().PlayMusic(name, loop));
}

int ScriptStopMusic(lua_State* L)
{
    S::CheckArgCount(L, 0);
    CSoundEngine::Get().StopMusic();
    return SoundAnswer(L, true);
}

int ScriptSetVolume(lua_State* L)
{
    const int count = SoundArgCount(L, 1, 2);
    CSoundEngine& engine = CSoundEngine::Get();
    float master = 0.0f, music = 0.0f;
    if (!ScriptArgs::ReadFinite(L, 1, "SetVolume", "master", &master) ||
        (count == 2 && !OptionalSoundNumber(L, 2, "SetVolume", "music", engine.GetMusicVolume(), music)))
        return SoundAnswer(L, false);
    engine.SetVolume(master, count == 2 ? music : engine.GetMusicVolume());
    return SoundAnswer(L, true);
}

int ScriptSetSoundDistance(lua_State* L)
{
    S::CheckArgCount(L, 2);
    float reference = 0.0f, maximum = 0.0f;
    if (!ScriptArgs::ReadFinite(L, 1, "SetSoundDistance", "reference", &reference) ||
        !ScriptArgs::ReadFinite(L, 2, "SetSoundDistance", "maximum", &maximum))
        return SoundAnswer(L, false);
    if (!(reference > 0.0f) || maximum < reference) {
        S::WarnRefused(L, "SetSoundDistance", "the reference must be above 0 and the maximum at least the reference");
        return SoundAnswer(L, false);
    }
    CSoundEngine::Get().SetDistance(reference, maximum);
    return SoundAnswer(L, true);
}

} // namespace

int RegisterSoundFunctions()
{
    CSoundEngine::Get().SetForgetFunction(ForgetSoundHandle);
    CScriptSystem& script = CScriptSystem::Get();
    script.RegisterFunction("LoadSound", ScriptLoadSound);
    script.RegisterFunction("PlaySound", ScriptPlaySound);
    script.RegisterFunction("StopSound", ScriptStopSound);
    script.RegisterFunction("SetSoundLooping", ScriptSetSoundLooping);
    script.RegisterFunction("PlayMusic", ScriptPlayMusic);
    script.RegisterFunction("StopMusic", ScriptStopMusic);
    script.RegisterFunction("SetVolume", ScriptSetVolume);
    script.RegisterFunction("SetSoundDistance", ScriptSetSoundDistance);
    return 0;
}

int UpdateSoundFrame()
{
    const CCameraView* camera = CRenderer::Get().GetCamera();
    SSoundListener listener;
    if (camera != nullptr) {
        listener.position = camera->position;
        listener.forward = camera->forward;
        listener.up = camera->up;
        if (camera->owner != nullptr)
            listener.velocity = camera->owner->GetLinearVelocity();
    }
    CSoundEngine::Get().Update(CTimer::Get().GetFrameTime(), camera != nullptr ? &listener : nullptr);
    return 0;
}
