"""What the lobby tool's modules share: the assets folder and the common kit."""
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.normpath(os.path.join(HERE, '..', '..', 'assets'))
sys.path.insert(0, os.path.join(HERE, '..', 'controlsgen'))
import draw  # noqa: E402,F401


def _load_kit():
    spec = importlib.util.spec_from_file_location('uikit', os.path.join(HERE, '..', 'uikitgen', 'generate.py'))
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


kit = _load_kit()


def _load_scenegen():
    spec = importlib.util.spec_from_file_location('scenegen', os.path.join(HERE, '..', 'scenegen', 'generate.py'))
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


# The template helpers (rect, node, image, label, button) of the scene flow's tool.
sg = _load_scenegen()
