"""The heroes as the player moves them: free walkers (walk type 3) that go where a tap on their terrain sends
them, movable, and marked under their feet while selected."""

from .settings import settings_file
from .units import HEROES, SELECTOR_FRAME

# Walk type 3 goes anywhere its terrain mask allows, by the shortest route.
WALK_ANYWHERE = 3


def build(content):
    heroes = settings_file(content, "units_settings.plist")["heroes"]
    for kind in HEROES:
        heroes[kind.key].update({"walk_type": WALK_ANYWHERE, "can_be_moved": True,
                                 "selector": {"file": SELECTOR_FRAME}})
