object MemoReport: TMemoReport
  Caption = 'MemoReport'
  Font.Height = -13
  Font.Name = 'Arial'
  PixelsPerInch = 96
  OnClose = FormClose
  object biolife: TADOTable
    ConnectionString = 'Provider=Microsoft.Jet.OLEDB.4.0;Data Source=.\;Extended Properties=Paradox 4.X'
    CursorType = ctStatic
    TableName = 'biolife'
    object biolifeSpeciesNo: TFloatField
      FieldName = 'Species No'
    end
    object biolifeCategoryField: TWideStringField
      FieldName = 'Category'
      Size = 15
    end
    object biolifeCommonNameField: TWideStringField
      FieldName = 'Common_Name'
      Size = 30
    end
    object biolifeSpeciesName: TWideStringField
      FieldName = 'Species Name'
      Size = 40
    end
    object biolifeLengthcm: TFloatField
      FieldName = 'Length (cm)'
    end
    object biolifeLengthInField: TFloatField
      FieldName = 'Length_In'
    end
    object biolifeNotesField: TMemoField
      FieldName = 'Notes'
    end
  end
  object biolifeSource: TDataSource
    DataSet = biolife
  end
  object rmemo: TVynReport
    Left = 0
    Top = 0
    Width = 803
    Height = 407
    Visible = False
    Minimized = False
    Prompt = True
    AutoRun = False
    OnAfterPrint = rmemoAfterPrint
    SuppressStatus = False
    PixelsPerInch = 96
    STop = 0
    SLeft = 0
    SWidth = 803
    SHeight = 407
    MTop = 0
    MLeft = 0
    SAlign = alClient
    Version = vQel1_0
    object TVynGrouppage1: TVynGrouppage
      Left = 0
      Top = 0
      Width = 803
      Height = 407
      BorderType = btSingle
      QelFileName = 'g:\bio.qel'
      RtfFile = 'g:\bio.rtf'
      DataSource = biolifeSource
      Head = TVynBand1
      PageHead = TVynBand2
      Detail = TVynBand3
      PageFoot = TVynBand4
      Foot = TVynBand5
      PageSetup.Orientation = poPortrait
      PageSetup.Size = zqLetter
      PageSetup.Source = zqUpper
      PageSetup.Duplex = pdSimplex
      PageSetup.Height = 11.0
      PageSetup.Width = 8.5
      PageSetup.PrintQuality = pqHigh
      PageSetup.BottomMargin = 0.75
      Order = 1
      object ReportHeaderLevel: TVynLevel
        IsHeader = True
      end
      object PageHeaderLevel: TVynLevel
        IsHeader = True
      end
      object DetailLevel: TVynLevel
        IsHeader = False
      end
      object PageFooterLevel: TVynLevel
        IsHeader = False
      end
      object ReportFooterLevel: TVynLevel
        IsHeader = False
      end
      object svarDateTime: TVynDateTimeVar
        Visible = False
        UpdateLevel = ReportHeaderLevel
        AutoVar = True
        ID = vidDateTimeVar
      end
      object svarPage: TVynPageVar
        Visible = False
        UpdateLevel = PageHeaderLevel
        AutoVar = True
        ID = vidPageVar
      end
      object biolifeSPECIES_NO: TVynDBVar
        Visible = False
        DataField = 'Species No'
        DataSource = biolifeSource
        UpdateLevel = DetailLevel
        AutoVar = True
        ID = vidAutoDataVar
      end
      object biolifeCATEGORY: TVynDBVar
        Visible = False
        DataField = 'Category'
        DataSource = biolifeSource
        UpdateLevel = DetailLevel
        AutoVar = True
        ID = vidAutoDataVar
      end
      object biolifeCOMMON_NAME: TVynDBVar
        Visible = False
        DataField = 'Common_Name'
        DataSource = biolifeSource
        UpdateLevel = DetailLevel
        AutoVar = True
        ID = vidAutoDataVar
      end
      object biolifeSPECIES_NAME: TVynDBVar
        Visible = False
        DataField = 'Species Name'
        DataSource = biolifeSource
        UpdateLevel = DetailLevel
        AutoVar = True
        ID = vidAutoDataVar
      end
      object biolifeLENGTH__CM_: TVynDBVar
        Visible = False
        DataField = 'Length (cm)'
        DataSource = biolifeSource
        UpdateLevel = DetailLevel
        AutoVar = True
        ID = vidAutoDataVar
      end
      object biolifeLENGTH_IN: TVynDBVar
        Visible = False
        DataField = 'Length_In'
        DataSource = biolifeSource
        UpdateLevel = DetailLevel
        AutoVar = True
        ID = vidAutoDataVar
      end
      object biolifeNOTES: TVynDBVar
        Visible = False
        DataField = 'Notes'
        DataSource = biolifeSource
        UpdateLevel = DetailLevel
        AutoVar = True
        ID = vidAutoDataVar
      end
      object TVynDataSourceGuide1: TVynDataSourceGuide
        Visible = False
        DataSource = biolifeSource
        UpdateLevel = DetailLevel
      end
      object TVynBand1: TVynBand
        Left = 0
        Top = 0
        Width = 798
        Height = 6
        Visible = False
        BandName = 'Report Header'
        Updatelevel = ReportHeaderLevel
      end
      object TVynBand2: TVynBand
        Left = 0
        Top = 21
        Width = 798
        Height = 10
        Visible = False
        BandName = 'Page Header'
        Updatelevel = PageHeaderLevel
        BorderType = btUnderLine
      end
      object TVynBand3: TVynBand
        Left = 0
        Top = 46
        Width = 798
        Height = 163
        BandName = 'Detail'
        Updatelevel = DetailLevel
        Stretch = True
        BorderType = btSingle
        object rvynvarlabel1: TVynvarlabel
          Left = 16
          Top = 8
          Width = 253
          Height = 29
          Variable = biolifeCOMMON_NAME
          Color = 65535
          ParentColor = False
          Transparent = False
          ParentFont = False
          Font.Height = -16
          Font.Name = 'Arial'
          Font.Style = [fsBold]
          ClipType = ctClip
          AlignVertical = laTop
          BorderType = btSingle
        end
        object Vynvarlabel1: TVynvarlabel
          Left = 578
          Top = 4
          Width = 97
          Height = 22
          Variable = biolifeLENGTH__CM_
          ParentFont = False
          Font.Height = -17
          Font.Name = 'Arial'
          AlignHorizontal = laRight
          DataFormat.FloatFormat = ffFixed
          DataFormat.Digits = 2
        end
        object VynTextLabel1: TVynTextLabel
          Left = 516
          Top = 4
          Width = 55
          Height = 19
          Caption = 'Length'
          ParentFont = False
          Font.Height = -17
          Font.Name = 'Arial'
        end
        object VynTextLabel2: TVynTextLabel
          Left = 680
          Top = 6
          Width = 25
          Height = 19
          Caption = 'CM'
          ParentFont = False
          Font.Height = -17
          Font.Name = 'Arial'
        end
        object VynVerticalDivider1: TVynVerticalDivider
          Left = 500
          Top = 1
          Width = 2
          Height = 162
        end
        object VynBarCodeLabel1: TVynBarCodeLabel
          Left = 516
          Top = 126
          Width = 193
          Height = 31
          Variable = biolifeSPECIES_NO
        end
        object Vynvarlabel2: TVynvarlabel
          Left = 18
          Top = 42
          Width = 471
          Height = 119
          Variable = biolifeNOTES
          Row = 1
          AlignVertical = laTop
          BorderType = btSingle
          WrapText = True
          Stretch = True
          JustifyMemo = True
          ParentFont = False
          Font.Height = -13
          Font.Name = 'Arial'
        end
        object Vynvarlabel3: TVynvarlabel
          Left = 520
          Top = 48
          Width = 193
          Height = 17
          Caption = 'ADO with no Fish'
          ParentFont = False
          Font.Height = -13
          Font.Name = 'Arial'
        end
      end
      object TVynBand4: TVynBand
        Left = 0
        Top = 224
        Width = 798
        Height = 11
        Visible = False
        BandName = 'Page Footer'
        Updatelevel = PageFooterLevel
        OnPrintWhen = TVynBand4PrintWhen
      end
      object TVynBand5: TVynBand
        Left = 0
        Top = 250
        Width = 798
        Height = 13
        Visible = False
        BandName = 'Report Footer'
        Updatelevel = ReportFooterLevel
      end
    end
  end
end
