"""Casemix grouping through the Quorvane plug-in: `Grouper` over its exports, `quorvane.frames` for
pandas frames in the flat-file convention, `quorvane.distributed` for a Dask cluster."""

from quorvane._library import LoadError
from quorvane.grouper import Grouper

__all__ = ["Grouper", "LoadError"]
