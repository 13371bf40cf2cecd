{ Prints every string value of a form file, one a line: its path, a tab, and the value with each
  unit outside ' ' to '~' (and '#') written as '#' and its decimal number. The form text is read
  by Free Pascal's own streaming: ObjectTextToBinary, then a walk of the binary stream it makes
  (the stream's value types as TValueType numbers them). }
program FormValuesWalk;

{$mode objfpc}{$H+}

uses
  Classes, SysUtils;

var
  Binary: TMemoryStream;

function Escaped(const S: UnicodeString): AnsiString;
var
  I: Integer;
  C: Word;
begin
  Result := '';
  for I := 1 to Length(S) do
  begin
    C := Ord(S[I]);
    if (C >= 32) and (C <= 126) and (C <> 35) then
      Result := Result + Chr(C)
    else
      Result := Result + '#' + IntToStr(C);
  end;
end;

function NextByte: Byte;
begin
  Binary.ReadBuffer(Result, 1);
end;

function PeekByte: Byte;
begin
  Result := NextByte;
  Binary.Seek(-1, soCurrent);
end;

function NextInt32: LongInt;
begin
  Binary.ReadBuffer(Result, 4);
  Result := LEtoN(Result);
end;

function Bytes(Count: LongInt): RawByteString;
begin
  SetLength(Result, Count);
  if Count > 0 then
    Binary.ReadBuffer(Result[1], Count);
end;

function ShortText: AnsiString;
begin
  Result := Bytes(NextByte);
end;

function Units(Count: LongInt): UnicodeString;
var
  I: Integer;
  W: Word;
begin
  SetLength(Result, Count);
  for I := 1 to Count do
  begin
    Binary.ReadBuffer(W, 2);
    Result[I] := WideChar(LEtoN(W));
  end;
end;

function Utf8Text(const S: RawByteString): UnicodeString;
begin
  Result := UTF8Decode(S);
end;

procedure Value(const Path: AnsiString); forward;

{ Name-value pairs up to the end of their list. }
procedure Properties(const Prefix: AnsiString);
begin
  while PeekByte <> 0 do
    Value(Prefix + ShortText);
  NextByte;
end;

procedure Value(const Path: AnsiString);
var
  I: Integer;
  Kind: Byte;
begin
  Kind := NextByte;
  case Kind of
    6: WriteLn(Path, #9, Escaped(Utf8Text(ShortText)));
    12, 20: WriteLn(Path, #9, Escaped(Utf8Text(Bytes(NextInt32))));
    18, 21: WriteLn(Path, #9, Escaped(Units(NextInt32)));
    1:
      begin
        I := 0;
        while PeekByte <> 0 do
        begin
          Value(Path + '[' + IntToStr(I) + ']');
          Inc(I);
        end;
        NextByte;
      end;
    14:
      begin
        I := 0;
        while PeekByte <> 0 do
        begin
          case PeekByte of
            2: Bytes(2);
            3: Bytes(3);
            4: Bytes(5);
          end;
          if NextByte <> 1 then
            raise Exception.Create('a collection item without its list');
          Properties(Path + '[' + IntToStr(I) + '].');
          Inc(I);
        end;
        NextByte;
      end;
    0, 8, 9, 13: ;
    2: Bytes(1);
    3: Bytes(2);
    4, 15: Bytes(4);
    5: Bytes(10);
    7: ShortText;
    10: Bytes(NextInt32);
    11: while ShortText <> '' do ;
    16, 17, 19, 22: Bytes(8);
  else
    raise Exception.Create('unknown value type ' + IntToStr(Kind) + ' at ' + Path);
  end;
end;

{ An object: its prefix, properties, then its children; an unnamed one goes by its class. }
procedure ObjectTree(const Prefix: AnsiString);
var
  Flags: Byte;
  ClassName, Name: AnsiString;
begin
  if (PeekByte and $F0) = $F0 then
  begin
    Flags := NextByte and $0F;
    if (Flags and 2) <> 0 then
      Value('');
  end;
  ClassName := ShortText;
  Name := ShortText;
  if Name = '' then
    Name := ClassName;
  Properties(Prefix + Name + '.');
  while PeekByte <> 0 do
    ObjectTree(Prefix + Name + '.');
  NextByte;
end;

var
  Text: TStringStream;
  Content: RawByteString;
  FileStream: TFileStream;
begin
  FileStream := TFileStream.Create(ParamStr(1), fmOpenRead or fmShareDenyNone);
  SetLength(Content, FileStream.Size);
  if Length(Content) > 0 then
    FileStream.ReadBuffer(Content[1], Length(Content));
  FileStream.Free;
  { A UTF-8 mark is no part of the form's text. }
  if Copy(Content, 1, 3) = #$EF#$BB#$BF then
    Delete(Content, 1, 3);
  Text := TStringStream.Create(Content);
  Binary := TMemoryStream.Create;
  ObjectTextToBinary(Text, Binary);
  Binary.Position := 4;  { past the signature TPF0 }
  ObjectTree('');
  Binary.Free;
  Text.Free;
end.
