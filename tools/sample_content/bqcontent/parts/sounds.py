"""The sound table, the sounds every level uses and the interface sounds, as short tones of our own."""

from .. import audio

FX = ("fx",)
MUSIC_RATE = 16000

# Note frequencies (Hz) for the tunes.
C4, D4, E4, F4, G4, A4, B4 = 261.63, 293.66, 329.63, 349.23, 392.00, 440.00, 493.88
C5, D5, E5, G5 = 523.25, 587.33, 659.25, 783.99
A3, G3, E3, C3 = 220.00, 196.00, 164.81, 130.81

GAMEPLAY_LIST = "sounds_gameplay.plist"
INTERFACE_LIST = "sounds_interface.plist"
ENEMIES_LIST = "sounds_enemies.plist"


def _music(notes, bass, beat):
    line = audio.melody(notes, beat, volume=0.30, rate=MUSIC_RATE)
    low = audio.melody(bass, beat * 2, volume=0.25, harmonics=(1.0, 0.2), rate=MUSIC_RATE)
    return audio.mix(line, low)


def build(content):
    sounds = content.sounds
    sounds.profiles.update({"fx": {"max_instances": 24}, "music": {"max_instances": 2}})

    commons = ("commons",)
    sounds.add("coins_sound", audio.sequence([audio.tone([1318.5], 0.06, 0.45), audio.tone([1760.0], 0.12, 0.45)]),
               "Fx/Commons", commons, limit_instances=2)
    sounds.add("loose_life_sound", audio.tone([220.0, 233.1], 0.45, 0.5, sweep=0.5, harmonics=(1.0, 0.5)),
               "Fx/Commons", commons)
    sounds.add("next_wave_ready_sound", audio.sequence([audio.tone([G4], 0.09, 0.4), audio.tone([C5], 0.16, 0.4)]),
               "Fx/Commons", commons)
    sounds.add("quickmenu_selection", audio.tone([880.0], 0.05, 0.35, release=0.03), "Fx/Commons", commons)
    sounds.add("generic_button", audio.tone([660.0], 0.04, 0.35, release=0.02), "Fx/Commons", commons)
    sounds.add("wave_incoming_sound", audio.tone([C4, G4], 0.7, 0.45, sweep=1.5, harmonics=(1.0, 0.6, 0.3)),
               "Fx/Commons", commons)
    sounds.add("achievement_notification",
               audio.sequence([audio.tone([E5], 0.08, 0.4), audio.tone([G5], 0.08, 0.4), audio.tone([C5, E5, G5], 0.3, 0.4)]),
               "Fx/Commons", commons)

    steps = ("enemies", "steps")
    sounds.add("step_1", audio.noise(0.07, 0.35, seed=11, smooth=0.8), "Fx/Enemies/Zidadez", steps,
               volume_min=0.5, volume_max=0.8)
    sounds.add("step_2", audio.noise(0.07, 0.35, seed=23, smooth=0.85), "Fx/Enemies/Zidadez", steps,
               volume_min=0.5, volume_max=0.8)
    # Walk animations play the group on a frame: the delay keeps a crowd from drumming.
    sounds.add_group("group_steps", ["step_1", "step_2"], iterate=True, delay_time=0.25, profile="fx")

    musics = ("musics",)
    sounds.add("music_prebattle", _music([E4, G4, A4, G4, E4, D4, E4, 0] * 2, [A3, E3, A3, G3], 0.25),
               "Musics", musics, rate=MUSIC_RATE, loop=True, profile="music", volume=0.6)
    sounds.add("music_battle", _music([A4, A4, C5, A4, G4, E4, G4, A4] * 2, [A3, A3, G3, E3], 0.25),
               "Musics", musics, rate=MUSIC_RATE, loop=True, profile="music", volume=0.7)

    for name in ("coins_sound", "loose_life_sound", "next_wave_ready_sound", "wave_incoming_sound"):
        content.sound_list(GAMEPLAY_LIST)[name] = True
    for name in ("quickmenu_selection", "generic_button", "achievement_notification"):
        content.sound_list(INTERFACE_LIST)[name] = True
    for name in ("step_1", "step_2"):
        content.sound_list(ENEMIES_LIST)[name] = True

    content.asset_group("loadingScene.assets.plist", ("common",), sounds=[INTERFACE_LIST])
