"""Writes the game's own sample asset tree (assets/BQ7): sprite sheets, settings, levels, sounds and texts."""
