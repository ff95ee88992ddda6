"""Property lists in binary form with sorted keys, so the same data always gives the same bytes. The game reads a
binary list in about half the time of its XML form (`plistutil -i FILE` shows one as XML)."""

import math
import plistlib


class _NegativeZero(float):
    """-0.0 of its own type: the binary writer stores equal numbers once, and -0.0 equals 0.0, so without it the
    first of the two would stand for both."""


def _keep_negative_zeros(value):
    if isinstance(value, dict):
        return {key: _keep_negative_zeros(item) for key, item in value.items()}
    if isinstance(value, (list, tuple)):
        return [_keep_negative_zeros(item) for item in value]
    if isinstance(value, float) and value == 0.0 and math.copysign(1.0, value) < 0.0:
        return _NegativeZero(value)
    return value


def dumps(value):
    check(value, "")
    return plistlib.dumps(_keep_negative_zeros(value), fmt=plistlib.FMT_BINARY, sort_keys=True)


def check(value, where):
    """Rejects values the engine's reader would not take back unchanged."""
    if isinstance(value, dict):
        for key, item in value.items():
            if not isinstance(key, str):
                raise TypeError("property-list key is not text at %s" % where)
            check(item, where + "/" + key)
    elif isinstance(value, (list, tuple)):
        for index, item in enumerate(value):
            check(item, "%s[%d]" % (where, index))
    elif isinstance(value, float):
        if value != value or value in (float("inf"), float("-inf")):
            raise ValueError("not a finite number at %s" % where)
    elif value is None:
        raise TypeError("no value at %s" % where)
    elif not isinstance(value, (str, int, bool)):
        raise TypeError("%s cannot go into a property list (%s)" % (type(value).__name__, where))
