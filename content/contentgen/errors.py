# SPDX-License-Identifier: Apache-2.0
"""The one error type of the generator: a problem the user can fix, with a clear message."""


class ContentError(Exception):
    """Raised for a missing tool or font, or a bad authored source file (the message names it)."""
