"""The demo content pack generator: drawing, sound, clips, texts and the atlas packer."""
