# Type stubs of the hanverto package (the public names only).
import os
from typing import Literal, NamedTuple, Optional, Tuple, Union, overload

_Buffer = Union[bytes, bytearray, memoryview]
_Variant = Optional[Literal["tw", "hk"]]

__version__: str

class ConversionError(UnicodeError):
    encoding: str
    object: Union[bytes, str]
    start: int
    end: int
    reason: str
    def __init__(self, encoding: str, object: Union[bytes, str], start: int, end: int,
                 reason: str) -> None: ...
    @property
    def offset(self) -> int: ...

class DecodeError(ConversionError, UnicodeDecodeError):
    object: bytes

class EncodeError(ConversionError, UnicodeEncodeError):
    object: str

def decode(data: _Buffer, encoding: str, errors: str = ...) -> str: ...
def encode(text: str, encoding: str, errors: str = ...) -> bytes: ...
def convert(data: _Buffer, from_encoding: str, to_encoding: str, errors: str = ...) -> bytes: ...

class Candidate(NamedTuple):
    encoding: str
    score: float

class Detection(NamedTuple):
    kind: Literal["encoding", "ascii", "unsure", "binary", "empty"]
    encoding: Optional[str]
    confidence: float
    script: Optional[Literal["simplified", "traditional", "mixed"]]
    bom: bool
    unsure: bool
    candidates: Tuple[Candidate, ...]
    characters: int

def detect(data: _Buffer, whole: bool = ...) -> Detection: ...
def detect_file(path: Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]) -> Detection: ...

@overload
def to_traditional(text: str, variant: _Variant = ..., phrases: bool = ...) -> str: ...
@overload
def to_traditional(text: _Buffer, variant: _Variant = ..., phrases: bool = ..., *,
                   encoding: str, errors: Literal["strict", "replace"] = ...) -> bytes: ...
@overload
def to_simplified(text: str, variant: _Variant = ..., phrases: bool = ...) -> str: ...
@overload
def to_simplified(text: _Buffer, variant: _Variant = ..., phrases: bool = ..., *,
                  encoding: str, errors: Literal["strict", "replace"] = ...) -> bytes: ...

class Decoder:
    encoding: str
    errors: str
    def __init__(self, encoding: str, errors: str = ...) -> None: ...
    def feed(self, data: _Buffer) -> str: ...
    def finish(self, data: Optional[_Buffer] = ...) -> str: ...
    def reset(self) -> None: ...
    @property
    def pending(self) -> bytes: ...

class Encoder:
    encoding: str
    errors: str
    def __init__(self, encoding: str, errors: str = ...) -> None: ...
    def feed(self, data: str) -> bytes: ...
    def finish(self, data: Optional[str] = ...) -> bytes: ...
    def reset(self) -> None: ...
    @property
    def pending(self) -> str: ...

class Converter:
    from_encoding: str
    to_encoding: str
    errors: str
    def __init__(self, from_encoding: str, to_encoding: str, errors: str = ...) -> None: ...
    def feed(self, data: _Buffer) -> bytes: ...
    def finish(self, data: Optional[_Buffer] = ...) -> bytes: ...
    def reset(self) -> None: ...
    @property
    def pending(self) -> bytes: ...

class Encoding(NamedTuple):
    name: str
    aliases: Tuple[str, ...]
    number: Optional[int]
    holds_both_scripts: bool
    codec: str

def encodings() -> list[Encoding]: ...
def register() -> None: ...
def library_version() -> str: ...
