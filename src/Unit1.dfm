object Form1: TForm1
  Left = 0
  Top = 0
  Caption = 'Corvalen 1.2'
  ClientHeight = 711
  ClientWidth = 1014
  Color = clBtnFace
  Constraints.MinHeight = 708
  Constraints.MinWidth = 998
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  OldCreateOrder = False
  Position = poScreenCenter
  WindowState = wsMaximized
  OnResize = FormResize
  PixelsPerInch = 96
  TextHeight = 13
  object Splitter1: TSplitter
    Left = 473
    Top = 30
    Width = 6
    Height = 681
  end
  object Panel2: TPanel
    Left = 0
    Top = 0
    Width = 1014
    Height = 30
    Align = alTop
    TabOrder = 0
    object SpeedButton3: TSpeedButton
      Left = 1
      Top = 1
      Width = 74
      Height = 28
      Align = alLeft
      Caption = #35835#21462#25991#20214
      OnClick = SpeedButton3Click
    end
    object SpeedButton4: TSpeedButton
      Left = 75
      Top = 1
      Width = 116
      Height = 28
      Align = alLeft
      Caption = #22797#21046#25991#26412#21040#21098#36148#26495
      OnClick = SpeedButton4Click
    end
    object SpeedButton8: TSpeedButton
      Left = 191
      Top = 1
      Width = 74
      Height = 28
      Align = alLeft
      Caption = #23384#20837#25991#20214
      OnClick = SpeedButton8Click
    end
    object SpeedButton5: TSpeedButton
      Left = 265
      Top = 1
      Width = 74
      Height = 28
      Align = alLeft
      Caption = #32852#31995#20316#32773
      OnClick = SpeedButton5Click
    end
    object SpeedButton6: TSpeedButton
      Left = 349
      Top = 1
      Width = 130
      Height = 28
      Caption = '#Unicode'#36716#27721#23383
      Glyph = 'arrow-right.bmp'
      Layout = blGlyphRight
      OnClick = SpeedButton6Click
    end
    object SpeedButton7: TSpeedButton
      Left = 479
      Top = 1
      Width = 130
      Height = 28
      Caption = #27721#23383#36716'#Unicode'
      Glyph = 'arrow-left.bmp'
      OnClick = SpeedButton7Click
    end
    object SpeedButton10: TSpeedButton
      Left = 675
      Top = 1
      Width = 74
      Height = 28
      Align = alRight
      Caption = #27604#36739#25991#20214
      OnClick = SpeedButton10Click
    end
    object SpeedButton9: TSpeedButton
      Left = 749
      Top = 1
      Width = 74
      Height = 28
      Align = alRight
      Caption = #35835#21462#25991#20214
      OnClick = SpeedButton9Click
    end
    object SpeedButton2: TSpeedButton
      Left = 823
      Top = 1
      Width = 116
      Height = 28
      Align = alRight
      Caption = #22797#21046#25991#26412#21040#21098#36148#26495
      OnClick = SpeedButton2Click
    end
    object SpeedButton1: TSpeedButton
      Left = 939
      Top = 1
      Width = 74
      Height = 28
      Align = alRight
      Caption = #23384#20837#25991#20214
      OnClick = SpeedButton1Click
    end
  end
  object Memo1: TMemo
    Left = 0
    Top = 30
    Width = 473
    Height = 681
    Align = alLeft
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -11
    Font.Name = 'Tahoma'
    Font.Style = []
    ParentFont = False
    AccessibleName = #24038#31383
    ScrollBars = ssBoth
    TabOrder = 1
    OnKeyDown = Memo1KeyDown
  end
  object Memo2: TMemo
    Left = 479
    Top = 30
    Width = 535
    Height = 681
    Align = alClient
    AccessibleName = #21491#31383
    ScrollBars = ssBoth
    TabOrder = 2
    OnKeyDown = Memo1KeyDown
  end
  object OpenDialog1: TOpenDialog
    OnShow = OpenDialog1Show
    Left = 152
    Top = 168
  end
end
