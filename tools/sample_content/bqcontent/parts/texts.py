"""Texts the code itself looks up (stat words, difficulties, time units, wave-flag marks)."""

TEXTS = {
    "COOLDOWN_0": "Very slow",
    "COOLDOWN_1": "Slow",
    "COOLDOWN_2": "Average",
    "COOLDOWN_3": "Fast",
    "COOLDOWN_4": "Very fast",
    "ARMOR_0": "None",
    "ARMOR_1": "Low",
    "ARMOR_2": "Medium",
    "ARMOR_3": "High",
    "ARMOR_4": "Great",
    "RANGE_0": "Short",
    "RANGE_1": "Average",
    "RANGE_2": "Long",
    "RANGE_3": "Great",
    "DIFFICULTY_EASY": "Easy",
    "DIFFICULTY_NORMAL": "Normal",
    "DIFFICULTY_HARD": "Hard",
    "DIFFICULTY_IMPOSSIBLE": "Impossible",
    "DAYS_ABBREVIATION": "d",
    "HOURS_ABBREVIATION": "h",
    "MINUTES_ABBREVIATION": "m",
    "SECONDS_ABBREVIATION": "s",
    "WAVE_FLAG_QUESTION_MARK": "x ?",
}


def build(content):
    for key, text in sorted(TEXTS.items()):
        content.text(key, text)
