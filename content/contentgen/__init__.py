# SPDX-License-Identifier: Apache-2.0
"""The demo content pack generator: drawing, sound, clips, texts and the atlas packer."""
